// A buy point: a priced spot that guards a hidden part of the store. While the avatar stands
// on it, coins flow from the balance into it in 5-coin steps; each step saves the remaining
// price with the coins it took (and, at 0, the unlock) in one commit, and at 0 the guarded
// object appears and the point is gone for good.
#pragma once
#include <vector>

#include "engine/engine.h"
#include "engine/widgets.h"
#include "game/shell/CoinsManager.h"

namespace velto::game {

class CoinsManager;
class CustomerSpawner;

class BuyPoint : public Behaviour<BuyPoint> {
  VELTO_CLASS(BuyPoint)
 public:
  /// Coins per step.
  static constexpr int kStep = 5;
  /// Above this remaining price spending switches to the fast rate.
  static constexpr int kFastAbove = 100;
  static constexpr float kFastInterval = 0.001f;
  static constexpr int kUnlockHapticMs = 30;

  /// The point's number, unique among buy points; prefixes its saved keys.
  int srNo = 0;
  /// Remaining price, a multiple of 5 (the scene's full price until the saved one is read).
  int purchaseAmount = 0;
  /// The scene's balance, found at creation.
  Ref<CoinsManager> coinsManager;
  /// Seconds between steps; the fast rate stays for the rest of the point's life.
  float countAnimSpeed = 0.1f;
  /// Seconds of the unlock punch.
  float animDuration = 0.5f;
  /// Shows the remaining price: the first world-space label on the point, found at creation.
  Ref<Text> moneyAmountText;
  /// What the point guards; hidden in the scene until it is unlocked.
  Ref<GameObject> objectToUnlock;
  /// The spawners of which one, chosen at random, sends an extra customer at the unlock;
  /// wired by the scene.
  std::vector<Ref<CustomerSpawner>> customerSpawners;

  void onCreate() override;

  /// The avatar stepped on: repeated spending begins.
  void StartSpend();
  /// The avatar stepped off: pending steps are cancelled.
  void StopSpend();
  /// The repeating timer's call: one step by name.
  void Spend();
  /// Starts one 5-coin step.
  void SpendCoroutine();
  /// Shows the guarded object and removes the point.
  void UnlockObject();
  /// The label shows the remaining price.
  void ShowPurchaseAmount();

  static void reflect(auto& c) {
    c.field("srNo", &BuyPoint::srNo)
        .field("purchaseAmount", &BuyPoint::purchaseAmount)
        .field("coinsManager", &BuyPoint::coinsManager)
        .field("countAnimSpeed", &BuyPoint::countAnimSpeed)
        .field("animDuration", &BuyPoint::animDuration)
        .field("moneyAmountText", &BuyPoint::moneyAmountText)
        .field("objectToUnlock", &BuyPoint::objectToUnlock)
        .op("StartSpend", &BuyPoint::StartSpend)
        .op("StopSpend", &BuyPoint::StopSpend)
        .op("Spend", &BuyPoint::Spend)
        .op("SpendCoroutine", &BuyPoint::SpendCoroutine)
        .op("UnlockObject", &BuyPoint::UnlockObject)
        .op("ShowPurchaseAmount", &BuyPoint::ShowPurchaseAmount);
  }

 private:
  Routine spendStep();
  void unlock();
  // The saved keys, built once at creation: a step every frame allocates nothing.
  std::string priceKey_, unlockedKey_;
};

}  // namespace velto::game
