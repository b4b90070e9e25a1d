/*
 * Replays the events queued since the last frame, in order, to derive the held state and this
 * frame's edges.
 */
#include "engine/input.h"

namespace velto {

void Input::beginFrame(bool modal) {
  down_ = up_ = cancelled_ = false;
  if (modal) {
    queue_.clear();
    keyQueue_.clear();
    keys_.clear();
    if (held_) {
      held_ = false;
      up_ = cancelled_ = true;
    }
    return;
  }
  for (auto& e : queue_) {
    pos_ = e.p;
    if (e.a == PointerAction::Down) {
      // A repeated Down while already held is not a new press.
      if (!held_) down_ = true;
      held_ = true;
    } else if (e.a == PointerAction::Up) {
      if (held_) up_ = true;
      held_ = false;
    }
  }
  queue_.clear();
  keys_.swap(keyQueue_);
  keyQueue_.clear();
}

}  // namespace velto
