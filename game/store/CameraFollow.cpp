/*
 * Each late update eases the camera's position, axis by axis, towards a goal computed from the
 * target that onStart looks up once.
 */
#include "game/store/CameraFollow.h"

#include "engine/time.h"
#include "game/store/PlayerController.h"

namespace velto::game {

void CameraFollow::onStart() {
  if (auto* pc = engine().findOne<PlayerController>()) camTarget = &pc->gameObject();
}

void CameraFollow::onLateUpdate() {
  GameObject* target = camTarget.get();
  if (!target) return;  // nothing to follow: the camera stays where it is
  const float dt = static_cast<float>(engine().time.deltaTime);
  const Vec3 t = target->position();
  // With the target at (2, 0, 5), offset.x 0, height 10 and distance 8, the goal is (2, 10, -3).
  const Vec3 goal{t.x + offset.x, t.y + height, t.z - distance};
  Vec3 p = gameObject().position();
  p.x = smoothDamp(p.x, goal.x, velocity.x, smoothness, dt);
  p.y = smoothDamp(p.y, goal.y, velocity.y, smoothness, dt);
  p.z = smoothDamp(p.z, goal.z, velocity.z, smoothness, dt);
  gameObject().setPosition(p);
}

}  // namespace velto::game
