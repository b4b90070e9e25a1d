// Runtime bookkeeping that a component copy must not take over (a physics entry, a crowd
// slot, a cache). Wrapping it in Fresh<T> lets the component keep `= default` copies: a
// copy, or an assignment, starts the member from T{} instead of sharing the original's.
#pragma once

namespace velto {

template <class T>
struct Fresh : T {
  Fresh() = default;
  Fresh(const Fresh&) : T() {}
  Fresh& operator=(const Fresh&) { return *this; }
};

}  // namespace velto
