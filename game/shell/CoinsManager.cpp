/*
 * Passes coin changes to the saved balance through a Wallet and redraws the label as that balance
 * minus the coins in flight, a count that delays what is shown but not what is saved.
 */
#include "game/shell/CoinsManager.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/input.h"
#include "engine/time.h"
#include "engine/widgets.h"
#include "game/shell/Wallet.h"

namespace velto::game {

int CoinsManager::collectedMoney() const { return Wallet(engine().prefs()).balance(); }

void CoinsManager::onStart() { ShowAndSave(); }

void CoinsManager::onUpdate() {
  Engine& e = engine();
  if (coinsInFlight != 0 && e.time.time >= flightEnds_) coinsInFlight = 0;
  if (e.input.keyDown("M")) AddMoney(kDeveloperCoins);
}

void CoinsManager::onLateUpdate() { SetMoneyText(shown()); }

void CoinsManager::AddMoney(int amount) {
  Wallet(engine().prefs()).add(amount);
  SetMoneyText(shown());
}

void CoinsManager::LessMoney(int amount) {
  // Widened before the sign change, because negating the lowest int would overflow.
  Wallet(engine().prefs()).add(-static_cast<int64_t>(amount));
  SetMoneyText(shown());
}

void CoinsManager::LessMoneyinBulk(int amount) { LessMoney(amount); }

void CoinsManager::ShowAndSave() { SetMoneyText(shown()); }

void CoinsManager::AddCollected(int amount) {
  coinsInFlight += amount;
  // Each collection restarts the one shared deadline, so earlier coins still in flight wait for it
  // too.
  flightEnds_ = engine().time.time + kFlightSeconds;
  SetMoneyText(shown());
}

void CoinsManager::ShowArrived(int amount) {
  // With 30 in flight, a landing of 10 leaves 20; after the deadline has cleared the count it
  // stays 0, since a negative count would inflate the label.
  coinsInFlight = coinsInFlight > amount ? coinsInFlight - amount : 0;
  SetMoneyText(shown());
}

void CoinsManager::SetMoneyText(int amount) {
  Text* t = collectedMoneyText.get();
  if (!t) return;
  // Formatted on the stack and moved in: no allocation for a balance label, and no
  // prefixing temporary (GCC 12 at -O3 misreads those as overlapping copies, -Wrestrict).
  char buf[16];
  std::snprintf(buf, sizeof buf, "$%d", amount);
  if (t->text == buf) return;
  std::string text(buf);
  t->text = std::move(text);
}

}  // namespace velto::game
