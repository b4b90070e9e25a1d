// Primary pointer and keyboard state. Events are queued by the front-end or the automation
// interface and take effect at the start of the next frame.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/math.h"

namespace velto {

class Input {
 public:
  enum class PointerAction { Down, Move, Up };

  // --- Feeding (front-end, automation) ----------------------------------------------------
  /// Queues a pointer event at pixel (x, y), origin bottom-left, y up.
  void queuePointer(PointerAction a, float x, float y) {
    if (onPointer) onPointer(a, x, y);
    queue_.push_back({a, {x, y}});
  }
  /// Queues a key press ("P", "Space", "Escape", ...); letters are upper case.
  void queueKey(std::string key) {
    if (onKey) onKey(key);
    keyQueue_.push_back(std::move(key));
  }
  /// Sees every event as it is queued, from whichever feeder (a replay recorder); empty by default.
  std::function<void(PointerAction, float x, float y)> onPointer;
  std::function<void(const std::string& key)> onKey;

  // --- Reading (behaviours) ----------------------------------------------------------------
  /// Pointer position in pixels (bottom-left origin).
  Vec2 pointerPosition() const { return pos_; }
  bool pointerDown() const { return down_; }       ///< went down this frame
  bool pointerHeld() const { return held_; }       ///< is down
  bool pointerUp() const { return up_; }           ///< was released this frame
  /// This frame's release was a cancel, not the player's: something modal took the screen
  /// while the pointer was down. Buttons do not click on it.
  bool pointerCancelled() const { return cancelled_; }
  /// The key went down this frame.
  bool keyDown(std::string_view key) const {
    for (auto& k : keys_) if (k == key) return true;
    return false;
  }

  /// Applies queued events (engine, once at the start of a frame). A down and an up queued
  /// for the same frame both show: down and up are true and held is false.
  /// While `modal` (a full-screen video covers the game) nothing queued reaches the game: it
  /// is dropped, as taps on the video are not taps on the game, and a pointer held when the
  /// modal began is released as cancelled.
  void beginFrame(bool modal = false);

 private:
  struct Ev { PointerAction a; Vec2 p; };
  std::vector<Ev> queue_;
  std::vector<std::string> keyQueue_, keys_;
  Vec2 pos_{};
  bool down_ = false, held_ = false, up_ = false, cancelled_ = false;
};

}  // namespace velto
