// The store's coin balance. The saved "MoneyAmount" is the authority: it is re-read every
// frame, and every change is shown and written back at once. Collected money is saved when
// the collection begins; the label counts it in as the notes land (coinsInFlight).
#pragma once
#include "engine/component_names.h"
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
  /// Coins already in the balance whose notes are still flying to the avatar: the label
  /// leaves them out until they land (at most kFlightSeconds after the collection).
  int coinsInFlight = 0;
  /// Seconds after which coins still in flight show in any case (a note that never lands).
  static constexpr float kFlightSeconds = 0.5f;

  void onStart() override;
  void onUpdate() override;

  void AddMoney(int amount);
  void LessMoney(int amount);
  void LessMoneyinBulk(int amount);
  /// Shows the balance and writes it to the saved key.
  void ShowAndSave();
  void SetMoneyText(int amount);
  /// A collection of `amount` coins began: they are saved at once and their notes fly.
  void AddCollected(int amount);
  /// A collected note landed: the `amount` it carried shows on the label.
  void ShowArrived(int amount);

  static void reflect(auto& c) {
    c.field("collectedMoney", &CoinsManager::collectedMoney)
        .field("collectedMoneyText", &CoinsManager::collectedMoneyText)
        .field("coinsInFlight", &CoinsManager::coinsInFlight)
        .op("AddMoney", &CoinsManager::AddMoney)
        .op("LessMoney", &CoinsManager::LessMoney)
        .op("LessMoneyinBulk", &CoinsManager::LessMoneyinBulk)
        .op("ShowAndSave", &CoinsManager::ShowAndSave)
        .op("SetMoneyText", &CoinsManager::SetMoneyText);
  }

 private:
  /// The balance as the label shows it.
  int shown() const { return collectedMoney - coinsInFlight; }
  double flightEnds_ = 0;
};

}  // namespace velto::game
