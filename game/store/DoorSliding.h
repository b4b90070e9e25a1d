// An automatic door: its two leaves swing open while a customer or a carrier stands in its
// volume and swing shut when one leaves (an occupant still inside opens them again).
#pragma once
#include "engine/engine.h"

namespace velto::game {

class DoorSliding : public Behaviour<DoorSliding> {
  VELTO_CLASS(DoorSliding)
 public:
  /// Open angle of a leaf about its hinge, degrees (right leaf +, left leaf -).
  static constexpr float kOpenAngle = 90;

  /// Right door leaf.
  Ref<GameObject> doorR;
  /// Left door leaf.
  Ref<GameObject> doorL;
  /// Seconds of one opening or closing turn.
  float duration = 0.35f;

  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;

  static void reflect(auto& c) {
    c.field("doorR", &DoorSliding::doorR).field("doorL", &DoorSliding::doorL).field("duration", &DoorSliding::duration);
  }

 private:
  static bool opensFor(const Collider& other);
  void turn(float angle);
  bool opening_ = false;  // the last turn started was the opening
};

}  // namespace velto::game
