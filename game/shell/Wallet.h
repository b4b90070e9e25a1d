// The shared coin balance. The saved "MoneyAmount" is the authority: every change reads it,
// changes it and writes it back at once, so no screen holds a stale copy.
#pragma once
#include <cstdint>

#include "engine/prefs.h"
#include "game/shell/GameFacts.h"

namespace velto::game {

class Wallet {
 public:
  explicit Wallet(Prefs& prefs) : prefs_(prefs) {}

  /// The saved balance, in coins (may be below zero in the store).
  int balance() const { return prefs_.getInt(keys::Money, 0); }
  /// Adds `delta` (negative to spend) and saves at once; the sum saturates at the int
  /// range instead of wrapping. Returns the new balance.
  int add(int delta) {
    const int64_t sum = static_cast<int64_t>(balance()) + delta;
    const int next = sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int>(sum);
    prefs_.setInt(keys::Money, next);
    return next;
  }
  /// Spends `price` only when the balance covers it; false (and nothing written) otherwise.
  bool trySpend(int price) {
    if (balance() < price) return false;
    add(-price);
    return true;
  }
  /// Writes `value` as the balance.
  void set(int value) { prefs_.setInt(keys::Money, value); }

 private:
  Prefs& prefs_;
};

}  // namespace velto::game
