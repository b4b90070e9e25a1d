// A goods object: free in a production slot, carried on a pile, lying on a shelf, in a
// customer's hand, then packed at the billing desk. Walking a carrier into it picks it up.
#pragma once
#include <string>

#include "engine/engine.h"

namespace velto::game {

class Item;

/// A behaviour that deals with goods without the goods knowing it: a customer's hand or the
/// billing desk a good is sent to, a dressing room whose garbage is picked up. The journeys
/// tell the one their caller names.
class GoodsListener {
 public:
  /// A good sent here has landed.
  virtual void goodsLanded(Item&) {}
  /// A good left here (below this object) was picked up.
  virtual void goodsPickedUp(Item&) {}

 protected:
  ~GoodsListener() = default;
};

class Item : public Behaviour<Item> {
  VELTO_CLASS(Item)
 public:
  /// Collect point of the carrier that picked the item up.
  Ref<GameObject> itemCollectPos;
  /// Height of one pile step for this item, world units.
  float itemCollectPlayerYVal = 0.5f;
  /// Still free to be picked up.
  bool goToPlayer = true;
  /// Lies on a shelf waiting for a customer.
  bool goToCustomer = false;
  /// True: the slot waits for the next refill once taken; false: the slot copies it at once.
  bool notSpawnAuto = true;
  /// Seconds of the jump onto the collect point.
  float speed = 0.3f;
  /// Height of that jump, world units.
  float jumpPower = 2;
  /// Current jump target (collect point or shelf top).
  Ref<GameObject> targetPose;
  /// The goods kind, compared with shelves' and helpers' kinds.
  std::string itemName;
  /// The scene's billing desk (a GoodsListener told when the good lands in its box); set in
  /// the scene.
  Ref<GameObject> _BillingDesk;
  /// Carry limit of the first carry stack in the scene, copied at the first frame.
  int maxItemPlayerCarry = 0;
  /// Garbage left in a dressing room.
  bool isGarbageItem = false;

  void onStart() override;
  void onTriggerEnter(Collider& other) override;

  /// From a pile to a shelf top.
  void PlaceItem(Ref<GameObject> targetPos);
  /// From a shelf into a customer's hand; `customer` (its GoodsListener) is told when it lands.
  void GotoCustomer(Ref<GameObject> target, Ref<GameObject> customer);
  /// From a customer into the billing desk's package box.
  void GotoBillingCounterBox(Ref<GameObject> target);
  /// From a pile into the trash bin.
  void GotoTrashBin(Ref<GameObject> target);

  /// The kinds with a hand look (child 0) and a shelf look (child 1).
  static bool isClothes(const std::string& kind);
  /// Shows the shelf look (true) or the hand look (false) of a clothes good; others unchanged.
  void showShelfLook(bool onShelf);

  static void reflect(ClassBuilder<Item>& c);

 private:
  Ref<GameObject> hand_;  // the customer's hand a good flies to
};

}  // namespace velto::game
