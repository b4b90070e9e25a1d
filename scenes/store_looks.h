// What the store's people and props look like as they move: animators' parameters and
// states shown as poses (limbs swinging while "Run", arms forward while "Carry", a curtain
// drawn shut, a box's lid closed). Visual only: no game rule reads these.
#pragma once
#include "engine/animation.h"
#include "engine/engine.h"

namespace velto::scenes::store {

/// How the storage's props are drawn moving (animator motions): the shutter's leaf rolls up
/// while "Open", the truck pulls in and back out when it enters "Move", the walking crew bobs.
Animator::Motion shutterRoll();
Animator::Motion truckPull();
Animator::Motion crewBob();

/// Swings the pivots "LegL", "LegR", "ArmL", "ArmR" of a figure after its animator, and has
/// the figure drawn bobbing with its stride while "Run".
class PersonPose : public Behaviour<PersonPose> {
  VELTO_CLASS(PersonPose)
 public:
  /// Strides per second at a run.
  float strideRate = 2.2f;
  float phase = 0;
  void onStart() override;
  void onLateUpdate() override;
  static void reflect(auto& c) { c.field("phase", &PersonPose::phase); }

 private:
  Ref<Animator> anim_;
  Ref<GameObject> legL_, legR_, armL_, armR_;
  float run_ = 0, carry_ = 0, dressing_ = 0;  // eased weights of the poses, 0 to 1
};

/// Draws the child "Cloth" shut in state "CurtainClose", bunched to one side otherwise.
class CurtainPose : public Behaviour<CurtainPose> {
  VELTO_CLASS(CurtainPose)
 public:
  float openness = 1;  ///< 1 open, 0 shut
  void onLateUpdate() override;
  static void reflect(auto& c) { c.field("openness", &CurtainPose::openness); }
};

/// Shows the child "Lid" once the box's animator is in state "Packed".
class BoxPose : public Behaviour<BoxPose> {
  VELTO_CLASS(BoxPose)
 public:
  void onLateUpdate() override;
  static void reflect(auto&) {}
};

}  // namespace velto::scenes::store
