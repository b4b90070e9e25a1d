#include "game/store/StayOnFloor.h"

#include "engine/log.h"
#include "engine/navigation.h"

namespace velto::game {

void StayOnFloor::onLateUpdate() {
  if (gameObject().position().y < fallHeight) BringBack();
}

bool StayOnFloor::BringBack() {
  Engine& e = engine();
  GameObject& o = gameObject();
  const Vec3 p = o.position();
  // The floor's height under the walker, not the point deep below it: the nearest walkable
  // point is then the nearest one across the floor.
  Vec3 back;
  if (!e.navigation().samplePosition({p.x, 0, p.z}, searchDistance, back)) {
    if (!warned_) e.log.warning(o.path() + ": fell below the floor and no walkable point is near");
    warned_ = true;
    return false;
  }
  warned_ = false;
  // A navigation agent follows its object when the game moves it, keeping its destination.
  o.setPosition(back);
  return true;
}

}  // namespace velto::game
