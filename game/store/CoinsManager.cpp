#include "game/store/CoinsManager.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "game/shell/GameFacts.h"
#include "game/shell/Wallet.h"

namespace velto::game {

void CoinsManager::onStart() {
  collectedMoney = engine().prefs().getInt(keys::Money, 0);
  ShowAndSave();
}

// The saved key is the authority: coins written to it elsewhere show on the next frame.
void CoinsManager::onUpdate() {
  Engine& e = engine();
  collectedMoney = e.prefs().getInt(keys::Money, 0);
  SetMoneyText(collectedMoney);
  if (e.input.keyDown("M")) AddMoney(kDeveloperCoins);
}

void CoinsManager::AddMoney(int amount) {
  collectedMoney = Wallet(engine().prefs()).add(amount);
  SetMoneyText(collectedMoney);
}

void CoinsManager::LessMoney(int amount) {
  collectedMoney = Wallet(engine().prefs()).add(-static_cast<int64_t>(amount));
  SetMoneyText(collectedMoney);
}

void CoinsManager::LessMoneyinBulk(int amount) { LessMoney(amount); }

void CoinsManager::ShowAndSave() {
  SetMoneyText(collectedMoney);
  engine().prefs().setInt(keys::Money, collectedMoney);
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
