// The one way to reach a behaviour of which a scene, or the run's services, hold one (the
// level manager, a sound manager, the ad service, the tutorial's lists, ...). The class
// derives from SingleInstance<T>; its instance claims the place when the class says (when
// created, or at its first frame; a service that outlives scenes keeps it and later copies
// step aside), and everyone reaches it with T::current(). The place is the live component
// itself, found among the current engine's live components of T: nothing static holds it, so
// an instance destroyed with its scene, or an engine that ends, leaves nothing behind.
#pragma once
#include <cstdint>

#include "engine/engine.h"
#include "engine/fresh.h"

namespace velto::game {

template <class T>
class SingleInstance {
 public:
  /// The instance that claimed the place last among the live components of T; null when none
  /// has (or the one that did is gone).
  static T* current() {
    Engine* e = Engine::current();
    if (!e) return nullptr;
    T* found = nullptr;
    uint64_t latest = 0;
    for (T* c : e->template live<T>()) {
      const uint64_t claim = static_cast<const SingleInstance&>(*c).claim_.number;
      if (claim > latest) {
        latest = claim;
        found = c;
      }
    }
    return found;
  }

 protected:
  /// Takes the place: current() returns this from now on (until a later claim or its end).
  void claimInstance() { claim_.number = ++claims_; }

 private:
  struct Claim {
    uint64_t number = 0;
  };
  Fresh<Claim> claim_;  // a copy of a template has claimed nothing
  // Orders the claims; a count, not a reference to anything.
  static inline uint64_t claims_ = 0;
};

}  // namespace velto::game
