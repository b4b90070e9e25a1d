// A helper station's upgrade window: hires the station's helper for coins and, once hired,
// sells capacity and speed upgrades at prices that rise by one step per purchase. Everything
// is saved under keys that begin with the station's number.
#pragma once
#include "engine/component_names.h"
#include "engine/engine.h"

namespace velto::game {

class CoinsManager;
class Helper;

class HelperSpawner : public Behaviour<HelperSpawner> {
  VELTO_CLASS(HelperSpawner)
 public:
  /// Buys a capacity upgrade; its parent holds the button and its price text.
  Ref<Button> helperCapacityBtn;
  /// Hires the helper; its parent holds the button and its price text.
  Ref<Button> helperBuybtn;
  /// Buys a speed upgrade; its parent holds the button and its price text.
  Ref<Button> helperSpeedBtn;
  Ref<Text> capacityBuyValText;
  Ref<Text> speedBuyValText;
  Ref<Text> helperBuyValText;
  /// Hiring price, first upgrade price and the price step of both upgrades, coins.
  int moneyIncreaseVal = 100;
  /// Carry limit added per capacity upgrade, goods.
  int increaseCapacityVal = 1;
  /// Walking speed added per speed upgrade, units/s.
  int increaseSpeedVal = 1;
  /// Price of the next capacity upgrade (saved).
  int capacityBuyVal = 0;
  /// Price of the next speed upgrade (saved).
  int speedBuyValue = 0;
  /// Hiring price (= moneyIncreaseVal).
  int helperBuyValue = 0;
  /// The coin balance, found each time the window is shown.
  Ref<CoinsManager> coinsManager;
  /// Notice that the capacity upgrades are over.
  Ref<GameObject> capacityFullText;
  /// Notice that the speed upgrades are over.
  Ref<GameObject> speedFullText;
  /// The station's helper in this visit, or none.
  Ref<Helper> helper;
  Ref<GameObject> helperPrefab;
  /// Where the helper appears; a particle effect is among its children.
  Ref<GameObject> helperSpawnPoint;
  /// The station's number: the prefix of all its saved keys.
  int srNo = 0;

  /// The last capacity upgrade is the one bought at this carry limit or above.
  static constexpr int kCapacityTop = 6;
  /// The last speed upgrade is the one bought at this speed or above, units/s.
  static constexpr float kSpeedTop = 5;

  /// Window shown: finds the balance and refreshes the window.
  void onEnable() override;

  void BuyHelper();
  void BuyCapacity();
  void BuySpeed();
  void UpdateBuyAmountsText();
  /// Clickable states from the balance at this moment; not refreshed every frame.
  void CheckButtonsActive();

  /// The helper's carry limit: its own once it has started, else the saved one (the
  /// template's before any upgrade).
  int currentCapacity() const;
  /// The helper's walking speed, likewise.
  float currentSpeed() const;

  static void reflect(ClassBuilder<HelperSpawner>& c);

 private:
  bool hasKey(const std::string& word) const;
  /// The helper once it has had its first frame (and so carries the saved values).
  Helper* startedHelper() const;
};

}  // namespace velto::game
