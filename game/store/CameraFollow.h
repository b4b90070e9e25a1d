// Keeps the camera at a fixed offset behind and above the avatar, smoothing each axis; the
// camera's rotation is the scene's and never changes.
#pragma once
#include "engine/engine.h"

namespace velto::game {

class CameraFollow : public Behaviour<CameraFollow> {
  VELTO_CLASS(CameraFollow)
 public:
  /// Behind the avatar along world -Z, world units.
  float distance = 0;
  /// Above the avatar along world +Y, world units.
  float height = 0;
  /// Smoothing time, seconds.
  float smoothness = 0;
  /// The followed avatar, found at the first frame.
  Ref<GameObject> camTarget;
  /// The smoothing's velocity, carried between frames.
  Vec3 velocity{};
  /// Sideways offset; only x is used.
  Vec3 offset{};

  void onStart() override;
  void onLateUpdate() override;

  static void reflect(auto& c) {
    // After every mover (and StayOnFloor): the camera frames where this frame left the avatar.
    c.order(kOrderFollow)
        .field("distance", &CameraFollow::distance, Range{-1e4, 1e4})
        .field("height", &CameraFollow::height, Range{-1e4, 1e4})
        .field("smoothness", &CameraFollow::smoothness, Range{0, 3600})
        .field("camTarget", &CameraFollow::camTarget)
        .field("velocity", &CameraFollow::velocity, Range{-1e6, 1e6})
        .field("offset", &CameraFollow::offset, Range{-1e4, 1e4});
  }
};

}  // namespace velto::game
