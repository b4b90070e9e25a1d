// Frame time. All game-visible times are seconds.
#pragma once
#include <cstdint>

namespace velto {

struct Time {
  /// Scaled duration of the current frame, seconds.
  double deltaTime = 0;
  /// Unscaled duration of the current frame, seconds.
  double unscaledDeltaTime = 0;
  /// Scaled time since the engine started, seconds (at the start of this frame).
  double time = 0;
  /// Unscaled time since start, seconds.
  double unscaledTime = 0;
  /// Multiplier on game time; 0 pauses scaled time (routines, tweens, physics).
  double timeScale = 1;
  /// Physics step interval, seconds of game time.
  double fixedDeltaTime = 0.02;
  /// Frames per second the windowed loop aims for; -1 means as fast as the display allows.
  int targetFrameRate = -1;
  /// Frames begun so far (the first frame is 1).
  uint64_t frameCount = 0;
  /// Most physics steps run in one frame; protects against a spiral after a long stall.
  int maxFixedStepsPerFrame = 8;
};

}  // namespace velto
