// A shelf: goods of one kind in a fixed row of slots, filled in order; the last stocked good
// is the top, the one a customer takes.
#pragma once
#include <string>
#include <vector>

#include "engine/engine.h"

namespace velto::game {

class Item;
class CarryPile;

class Shelf : public Behaviour<Shelf> {
  VELTO_CLASS_NAMED(Shelf, "FoodPlaceManager")
 public:
  /// Where a staff helper stands to stock this shelf.
  Ref<GameObject> HelperPos;
  /// Number of slots: the count of shelfPos, set when the shelf is created.
  int collectFoodCapacity = 0;
  /// The goods kind the shelf accepts.
  std::string shelfFoodName;
  /// Marker where the next stocked good lands (slot number = goods count while not full).
  Ref<GameObject> shelfTopTransform;
  /// Goods in stocking order; the last is the top.
  std::vector<Ref<Item>> collectedItems;
  /// Slot positions in filling order.
  std::vector<Ref<GameObject>> shelfPos;

  void onCreate() override;
  /// Moves the marker to the first free slot; a full shelf leaves it where it is.
  void MoveShelfTopTransform();
  /// Stocks `item` from `carrier`'s pile, the contract every stocker follows: the good jumps
  /// to the marker in its shelf look, joins the goods, the marker moves on, the pile lets go.
  void Stock(Item& item, CarryPile& carrier);
  /// The good `carrier` would stock here next: the matching one nearest the top of the pile;
  /// null when the shelf is full or the pile holds none of its kind.
  Item* NextGoodFrom(const CarryPile& carrier) const;

  static void reflect(ClassBuilder<Shelf>& c);
};

}  // namespace velto::game
