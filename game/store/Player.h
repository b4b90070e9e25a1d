// The avatar's trigger handling: stocking shelves and collecting money stacks while it stands
// in them, and the carry-limit upgrade's state.
#pragma once
#include "engine/engine.h"
#include "engine/physics.h"

namespace velto::game {

class CoinsManager;
class PlayerManager;

class Player : public Behaviour<Player> {
  VELTO_CLASS(Player)
 public:
  /// The scene's coin balance, found at the first frame.
  Ref<CoinsManager> coinsManager;
  /// A good left the pile during the current stocking step.
  bool removedAnyFood = false;
  /// The avatar's carry stack.
  Ref<PlayerManager> _PlayerManager;
  /// Price of the next carry-limit upgrade.
  int playerCapacityBuyAmount = 0;
  /// Shows that price.
  Ref<Text> playerCapaciyText;
  /// Shown instead of the upgrade button at the top carry limit.
  Ref<GameObject> capacityFull;
  /// The upgrade button.
  Ref<GameObject> buyCapacityBtn;

  void onStart() override;
  void onTriggerStay(Collider& other) override;

  /// One stocking step at a shelf: the top-most good of its kind goes, the pile closes up.
  void StockShelf(Collider& other);
  /// Collects every landed note of a money stack, 5 coins each as it lands.
  void CollectMoney(Collider& other);

  static void reflect(ClassBuilder<Player>& c);
};

}  // namespace velto::game
