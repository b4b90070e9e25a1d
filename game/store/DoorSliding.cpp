/*
 * Trigger events from tagged visitors drive two mirrored leaf turns, and opening_ keeps repeated
 * stay events from restarting an opening.
 */
#include "game/store/DoorSliding.h"

#include "engine/physics.h"
#include "engine/tween.h"
#include "game/shell/GameFacts.h"

namespace velto::game {

bool DoorSliding::opensFor(const Collider& other) {
  const std::string& tag = other.gameObject().tag;
  return tag == tags::Customer || tag == tags::Player;
}

void DoorSliding::onTriggerStay(Collider& other) {
  // Restarting a turn already under way changes nothing but its pace; start it once.
  if (!opensFor(other) || opening_) return;
  opening_ = true;
  turn(kOpenAngle);
}

void DoorSliding::onTriggerExit(Collider& other) {
  if (!opensFor(other)) return;
  opening_ = false;
  turn(0);
}

void DoorSliding::turn(float angle) {
  Tweens& tw = engine().tweens;
  if (GameObject* r = doorR.get()) {
    // A turn still running is dropped first, so an opening and a closing never pull the same leaf
    // at once.
    tw.kill(r);
    tw.rotateLocal(r, {0, angle, 0}, duration);
  }
  if (GameObject* l = doorL.get()) {
    tw.kill(l);
    tw.rotateLocal(l, {0, -angle, 0}, duration);
  }
}

}  // namespace velto::game
