#include "game/store/CoinsManager.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "game/shell/GameFacts.h"

namespace velto::game {

namespace {
// The balance saturates at the int range instead of wrapping, as the shared wallet does.
int saturatingAdd(int a, int64_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int>(sum);
}
}  // namespace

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
  collectedMoney = saturatingAdd(collectedMoney, amount);
  ShowAndSave();
}

void CoinsManager::LessMoney(int amount) {
  collectedMoney = saturatingAdd(collectedMoney, -static_cast<int64_t>(amount));
  ShowAndSave();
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
