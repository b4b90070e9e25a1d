/*
 * Moves an object along a list of waypoints in straight lines, out and back. Each onUpdate runs
 * MoveToWaypoint, which takes one step, turns toward the target and, within kArrival of it,
 * chooses the next index. When the index falls back to 0, arrivedHome runs and the walker disables
 * itself.
 */
#include "game/staff/RouteWalker.h"

#include "engine/animation.h"
#include "engine/time.h"


namespace velto::game {

void RouteWalker::onStart() {
  if (!waypoints.empty()) StartMove();
}

void RouteWalker::onUpdate() {
  if (!waypoints.empty()) MoveToWaypoint();
}

void RouteWalker::StartMove() {
  setEnabled(true);
  if (Animator* a = crewAnim.get()) a->setEnabled(true);
}

void RouteWalker::StopMove() {
  setEnabled(false);
  if (Animator* a = crewAnim.get()) a->setEnabled(false);
}

void RouteWalker::MoveToWaypoint() {
  const int count = static_cast<int>(waypoints.size());
  if (count == 0) return;
  if (currentWaypointIndex < 0 || currentWaypointIndex >= count) currentWaypointIndex = 0;
  GameObject* wp = waypoints[static_cast<size_t>(currentWaypointIndex)].get();
  if (!wp) return;
  GameObject& self = gameObject();
  const float dt = static_cast<float>(engine().time.deltaTime);
  const Vec3 target = wp->position();

  // A step longer than what is left lands on the waypoint: never an overshoot.
  const Vec3 pos = self.position();
  const Vec3 toTarget = target - pos;
  const float left = toTarget.length();
  const float step = speed * dt;
  const Vec3 next = left <= step || left <= 0 ? target : pos + toTarget * (step / left);
  self.setPosition(next);

  const Vec3 look = target - next;
  // The turn factor is capped at 1, since a frame longer than 0.2 s would otherwise turn past the
  // target.
  if (look.length() > 1e-5f)
    self.setRotation(slerp(self.rotation(), lookRotation(look), std::min(1.0f, dt * kTurnRate)));

  if (distance(next, target) >= kArrival) return;
  if (movingForward) {
    // Needs at least four waypoints: with three, movingForward is already false when waypoint 2 is
    // reached.
    if (currentWaypointIndex == 2)
      if (Animator* truck = truckAnim.get()) truck->play("Move");
    currentWaypointIndex = (currentWaypointIndex + 1) % count;
  } else {
    currentWaypointIndex = (currentWaypointIndex + count - 1) % count;
    if (currentWaypointIndex == 0) {
      if (arrivedHome) arrivedHome();
      StopMove();
    }
  }
  // Flips when an end is chosen, not when it is reached: with four waypoints, movingForward turns
  // false on the way to 3, and arriving there leads to 2.
  if (currentWaypointIndex == 0 || currentWaypointIndex == count - 1) movingForward = !movingForward;
}

}  // namespace velto::game
