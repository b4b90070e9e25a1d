// Walks and turns the avatar along the joystick's direction, relative to the camera's heading:
// the facing follows the direction with a 0.1 s critically damped spring, and the avatar
// walks along its smoothed facing at full speed or stands.
#pragma once
#include "engine/component_names.h"
#include "engine/engine.h"
#include "game/store/Joystick.h"

namespace velto::game {

class PlayerController : public Behaviour<PlayerController> {
  VELTO_CLASS(PlayerController)
 public:
  /// Smoothing time of the facing, seconds.
  static constexpr float kTurnSmoothTime = 0.1f;

  Ref<Joystick> joystick;
  /// The avatar's capsule mover.
  Ref<CharacterController> controller;
  /// The avatar's animator (boolean "Run").
  Ref<Animator> anim;
  /// Walking speed, world units per second.
  float speed = 0;
  /// Downward tilt added to each step's direction (it never accumulates).
  float gravity = 0;
  /// Angular velocity of the facing spring, degrees per second, carried between frames.
  float rotationSpeed = 0;

  /// The avatar's pile gives a haptic pulse and a sound at each pick-up.
  void onCreate() override;
  void onUpdate() override;
  /// One frame of walking and turning.
  void MovePlayer();

  static void reflect(auto& c) {
    c.field("joystick", &PlayerController::joystick)
        .field("controller", &PlayerController::controller)
        .field("anim", &PlayerController::anim)
        .field("speed", &PlayerController::speed, Range{0, 1000})
        .field("gravity", &PlayerController::gravity, Range{-1000, 1000})
        .field("rotationSpeed", &PlayerController::rotationSpeed, Range{-1e6, 1e6})
        .op("MovePlayer", &PlayerController::MovePlayer);
  }
};

/// The critically damped spring: moves `current` towards `target` over about `smoothTime`
/// seconds, carrying `velocity`; never overshoots (the velocity is zeroed if it would).
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt);
/// The same for an angle in degrees, along the shorter way round.
float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt);

}  // namespace velto::game
