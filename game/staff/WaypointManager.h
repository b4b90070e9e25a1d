// A walker along a fixed route without navigation: straight lines at constant speed, turning
// smoothly, out to the end of the route and back home. The storage crew rides on it; the
// delivery truck sets off when the walker passes waypoint 2 on its way out.
#pragma once
#include <vector>

#include "engine/engine.h"

namespace velto::game {

class WaypointManager : public Behaviour<WaypointManager> {
  VELTO_CLASS(WaypointManager)
 public:
  /// Arrival distance, world units.
  static constexpr float kArrival = 0.1f;
  /// Turning rate: fraction of the remaining turn per second.
  static constexpr float kTurnRate = 5;

  /// The route in order; entry 0 is home.
  std::vector<Ref<GameObject>> waypoints;
  /// Walking speed, world units per second.
  float speed = 5;
  /// The waypoint being walked to.
  int currentWaypointIndex = 0;
  /// Walking out (true) or back (false).
  bool movingForward = true;
  /// The truck's animator (state "Move").
  Ref<Animator> truckAnim;
  /// The walking crew's animator; on and off with the walker.
  Ref<Animator> crewAnim;

  void onStart() override;
  void onUpdate() override;

  /// Switches the walker and crewAnim on.
  void StartMove();
  /// Switches the walker and crewAnim off.
  void StopMove();
  /// One frame of walking.
  void MoveToWaypoint();

  static void reflect(ClassBuilder<WaypointManager>& c) {
    c.field("waypoints", &WaypointManager::waypoints)
        .field("speed", &WaypointManager::speed)
        .field("currentWaypointIndex", &WaypointManager::currentWaypointIndex)
        .field("movingForward", &WaypointManager::movingForward)
        .field("truckAnim", &WaypointManager::truckAnim)
        .field("crewAnim", &WaypointManager::crewAnim)
        .op("StartMove", &WaypointManager::StartMove)
        .op("StopMove", &WaypointManager::StopMove)
        .op("MoveToWaypoint", &WaypointManager::MoveToWaypoint);
  }
};

}  // namespace velto::game
