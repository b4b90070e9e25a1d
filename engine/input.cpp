#include "engine/input.h"

namespace velto {

void Input::beginFrame() {
  down_ = up_ = false;
  for (auto& e : queue_) {
    pos_ = e.p;
    if (e.a == PointerAction::Down) {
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
