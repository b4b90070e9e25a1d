// The store's coin balance. The saved "MoneyAmount" is the authority: it is re-read every
// frame, and every change is shown and written back at once.
#pragma once
#include "engine/engine.h"

namespace velto::game {

class CoinsManager : public Behaviour<CoinsManager> {
  VELTO_CLASS(CoinsManager)
 public:
  /// Coins added by the developer key M.
  static constexpr int kDeveloperCoins = 50000;

  /// The balance; may go below zero.
  int collectedMoney = 0;
  /// Shows the balance as "$" and the amount.
  Ref<Text> collectedMoneyText;

  void onStart() override;
  void onUpdate() override;

  void AddMoney(int amount);
  void LessMoney(int amount);
  void LessMoneyinBulk(int amount);
  /// Shows the balance and writes it to the saved key.
  void ShowAndSave();
  void SetMoneyText(int amount);

  static void reflect(ClassBuilder<CoinsManager>& c) {
    c.field("collectedMoney", &CoinsManager::collectedMoney)
        .field("collectedMoneyText", &CoinsManager::collectedMoneyText)
        .op("AddMoney", &CoinsManager::AddMoney)
        .op("LessMoney", &CoinsManager::LessMoney)
        .op("LessMoneyinBulk", &CoinsManager::LessMoneyinBulk)
        .op("ShowAndSave", &CoinsManager::ShowAndSave)
        .op("SetMoneyText", &CoinsManager::SetMoneyText);
  }
};

}  // namespace velto::game
