// The store's coin label. The balance itself has one owner, the saved "MoneyAmount" behind
// the Wallet: the label reads it every frame (so coins written anywhere show at once) and the
// operations below change it through the Wallet. Collected money is saved when the collection
// begins; the label counts it in as the notes land (coinsInFlight).
#pragma once
#include "engine/engine.h"
#include "engine/widgets.h"

namespace velto::game {

class CoinsManager : public Behaviour<CoinsManager> {
  VELTO_CLASS(CoinsManager)
 public:
  /// Coins added by the developer key M.
  static constexpr int kDeveloperCoins = 50000;

  /// Shows the balance as "$" and the amount.
  Ref<Text> collectedMoneyText;
  /// Coins already in the balance whose notes are still flying to the avatar: the label
  /// leaves them out until they land (at most kFlightSeconds after the collection).
  int coinsInFlight = 0;
  /// Seconds after which coins still in flight show in any case (a note that never lands).
  static constexpr float kFlightSeconds = 0.5f;

  void onStart() override;
  void onUpdate() override;
  /// After every change of the frame (contacts, timers, routines, tweens): the label is
  /// true of the frame it is drawn in.
  void onLateUpdate() override;

  /// The balance (the saved key, read now); may be below zero.
  int collectedMoney() const;
  void AddMoney(int amount);
  void LessMoney(int amount);
  void LessMoneyinBulk(int amount);
  /// Shows the balance (it is saved already: the saved key is the balance).
  void ShowAndSave();
  void SetMoneyText(int amount);
  /// A collection of `amount` coins began and was saved: their notes fly.
  void AddCollected(int amount);
  /// A collected note landed: the `amount` it carried shows on the label.
  void ShowArrived(int amount);

  static void reflect(auto& c) {
    c.readout("collectedMoney", [](const CoinsManager& m) { return m.collectedMoney(); })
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
  int shown() const { return collectedMoney() - coinsInFlight; }
  double flightEnds_ = 0;
};

}  // namespace velto::game
