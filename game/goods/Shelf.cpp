/*
 * Keeps a shelf's goods, its landing marker and the carrier's pile in step. A stocker asks
 * NextGoodFrom for a good and passes it to Stock, which does not check capacity itself.
 */
#include "game/goods/Shelf.h"

#include "engine/class_builder.h"
#include "game/goods/Item.h"
#include "game/goods/CarryPile.h"

namespace velto::game {

void Shelf::onCreate() { collectFoodCapacity = static_cast<int>(shelfPos.size()); }

void Shelf::MoveShelfTopTransform() {
  const size_t count = collectedItems.size();
  // With three slots and two goods the marker moves to shelfPos[2]; with three goods it stays
  // there.
  if (static_cast<int>(count) >= collectFoodCapacity || count >= shelfPos.size()) return;
  GameObject* top = shelfTopTransform.get();
  GameObject* slot = shelfPos[count].get();
  if (top && slot) top->setPosition(slot->position());
}

void Shelf::Stock(Item& item, CarryPile& carrier) {
  // This comes first: PlaceItem aims at the marker before it moves on, and detaches the good from
  // its parent, so the shelf must adopt it afterwards.
  item.PlaceItem(shelfTopTransform);  // lands where the marker stands now
  item.showShelfLook(true);
  collectedItems.push_back(&item);
  item.gameObject().setParent(&gameObject(), true);
  MoveShelfTopTransform();
  item.goToCustomer = true;
  // Removes the good by identity, wherever it lies in the pile.
  std::erase_if(carrier.collectedItem, [&item](const Ref<Item>& r) { return r.get() == &item; });
}

Item* Shelf::NextGoodFrom(const CarryPile& carrier) const {
  if (static_cast<int>(collectedItems.size()) >= collectFoodCapacity) return nullptr;
  // The others keep their order in the pile.
  for (size_t i = carrier.collectedItem.size(); i-- > 0;) {
    Item* item = carrier.collectedItem[i].get();
    if (item && item->itemName == shelfFoodName) return item;
  }
  return nullptr;
}

void Shelf::reflect(ClassBuilder<Shelf>& c) {
  c.field("HelperPos", &Shelf::HelperPos)
      .field("collectFoodCapacity", &Shelf::collectFoodCapacity)
      .field("shelfFoodName", &Shelf::shelfFoodName)
      .field("shelfTopTransform", &Shelf::shelfTopTransform)
      .field("collectedItems", &Shelf::collectedItems)
      .field("shelfPos", &Shelf::shelfPos)
      .op("MoveShelfTopTransform", &Shelf::MoveShelfTopTransform);
}

}  // namespace velto::game
