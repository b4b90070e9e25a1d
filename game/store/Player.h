// The avatar's trigger handling: stocking shelves and collecting money stacks while it stands
// in them; stepping onto buy points, the upgrade spot, helper stations, tutorial markers and
// scene loaders; and the carry-limit upgrade with its saved price.
#pragma once
#include <string>

#include "engine/component_names.h"
#include "engine/engine.h"

namespace velto::game {

class CoinsManager;
class CarryPile;

class Player : public Behaviour<Player> {
  VELTO_CLASS(Player)
 public:
  /// The scene's coin balance, found at the first frame.
  Ref<CoinsManager> coinsManager;
  /// A good left the pile during the current stocking step.
  bool removedAnyFood = false;
  /// The avatar's carry stack.
  Ref<CarryPile> carryPile;
  /// Price of the next carry-limit upgrade.
  int playerCapacityBuyAmount = 0;
  /// Shows that price.
  Ref<Text> playerCapaciyText;
  /// Shown instead of the upgrade button at the top carry limit.
  Ref<GameObject> capacityFull;
  /// The upgrade button.
  Ref<GameObject> buyCapacityBtn;
  /// Goods of the tutorial's kind the avatar has put on shelves this visit.
  int tutorialGoodsStocked = 0;
  /// Money notes the avatar has collected this visit.
  int notesCollected = 0;
  /// notesCollected when the tutorial reached its money step.
  int notesBeforeMoneyStep = 0;

  /// The avatar's top carry limit.
  static constexpr int kTopCarryLimit = 6;
  /// Each upgrade makes the next one this much dearer.
  static constexpr int kUpgradePriceStep = 100;

  void onStart() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;

  /// The upgrade button: one more carried good for the price shown, if the balance covers it.
  void IncreasePlayerCapacity();
  /// At the top limit the button gives way to the full sign.
  void CheckUpgradeButtonsActive();

  /// One stocking step at a shelf: the top-most good of its kind goes, the pile closes up.
  void StockShelf(Collider& other);
  /// Whether the tutorial step of the marker tagged `tag` is really done: goods of the
  /// tutorial's kind on the pile, such goods stocked, a customer served at the desk (notes
  /// on its stack), money collected since that.
  bool TutorialStepDone(const std::string& tag) const;
  /// Moves the tutorial on past the marker `o` once its step is done; removes the marker.
  void TutorialMarker(GameObject& o);
  /// Collects a whole money stack: 5 coins a note, all saved as the collection begins.
  void CollectMoney(Collider& other);

  static void reflect(ClassBuilder<Player>& c);
};

}  // namespace velto::game
