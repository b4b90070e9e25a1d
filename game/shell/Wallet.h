// The shared coin balance and its one owner. The saved "MoneyAmount" is the authority: every
// reader asks it, every change reads it, changes it and writes it back at once, so no screen
// holds a copy that could be stale. The same rules
// serve any other saved coin count (the rewarded-video panel's own "Money"). A purchase
// spends and saves what it bought in one commit (purchase()), so a crash never keeps the
// coins without the goods or the goods without the coins.
#pragma once
#include <cstdint>
#include <string>

#include "engine/prefs.h"
#include "game/shell/GameFacts.h"

namespace velto::game {

class Wallet {
 public:
  /// The balance saved under `key` (the shared coins unless told otherwise).
  explicit Wallet(Prefs& prefs, const std::string& key = keys::Money) : prefs_(prefs), key_(key) {}

  /// The saved balance, in coins (may be below zero in the store).
  int balance() const { return prefs_.getInt(key_, 0); }
  /// Adds `delta` (negative to spend) and saves at once; the sum saturates at the int
  /// range instead of wrapping. Returns the new balance.
  int add(int64_t delta) {
    const int64_t sum = static_cast<int64_t>(balance()) + delta;
    const int next = sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int>(sum);
    prefs_.setInt(key_, next);
    return next;
  }
  /// Spends `price` when the balance is at least `needed` (the price itself unless told
  /// otherwise), checked against the saved balance at this moment. False, with nothing
  /// written, otherwise. Every purchase spends through here, inside its purchase().
  bool trySpend(int price, int needed) {
    if (balance() < needed) return false;
    add(-static_cast<int64_t>(price));
    return true;
  }
  bool trySpend(int price) { return trySpend(price, price); }

  /// Opens one purchase: the coins spent and every saved fact of what they bought, written
  /// while the returned scope lives (through this wallet, a CoinsManager or the store
  /// itself), are committed together when it ends.
  [[nodiscard]] Prefs::Batch purchase() { return Prefs::Batch(prefs_); }

 private:
  Prefs& prefs_;
  std::string key_;  // short: kept inline, no allocation
};

}  // namespace velto::game
