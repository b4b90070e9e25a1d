// A walker along a fixed route without navigation: straight lines at constant speed, turning
// smoothly, out to the end of the route and back home. The storage crew rides on it; the
// delivery truck sets off when the walker passes waypoint 2 on its way out.
#pragma once
#include <functional>
#include <vector>

#include "engine/component_names.h"
#include "engine/engine.h"

namespace velto::game {

class RouteWalker : public Behaviour<RouteWalker> {
  VELTO_CLASS_NAMED(RouteWalker, "WaypointManager")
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
  /// Runs when a round trip ends at home; given by what rides the walker (the crew, which
  /// may then set out again).
  std::function<void()> arrivedHome;

  void onStart() override;
  void onUpdate() override;

  /// Switches the walker and crewAnim on.
  void StartMove();
  /// Switches the walker and crewAnim off.
  void StopMove();
  /// One frame of walking.
  void MoveToWaypoint();

  static void reflect(auto& c) {
    c.field("waypoints", &RouteWalker::waypoints)
        .field("speed", &RouteWalker::speed)
        .field("currentWaypointIndex", &RouteWalker::currentWaypointIndex)
        .field("movingForward", &RouteWalker::movingForward)
        .field("truckAnim", &RouteWalker::truckAnim)
        .field("crewAnim", &RouteWalker::crewAnim)
        .op("StartMove", &RouteWalker::StartMove)
        .op("StopMove", &RouteWalker::StopMove)
        .op("MoveToWaypoint", &RouteWalker::MoveToWaypoint);
  }
};

}  // namespace velto::game
