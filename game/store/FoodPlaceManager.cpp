/*
 * Goods pass from a carrier to the shelf in two steps: NextGoodFrom picks a matching item while
 * there is room, and Stock places it and moves it between the two lists. Stock aims at the marker
 * shelfTopTransform, so the marker has to move on after each item is added.
 */
#include "game/store/FoodPlaceManager.h"

#include "game/store/Item.h"
#include "game/store/PlayerManager.h"

namespace velto::game {

void FoodPlaceManager::onCreate() { collectFoodCapacity = static_cast<int>(shelfPos.size()); }

void FoodPlaceManager::MoveShelfTopTransform() {
  const size_t count = collectedItems.size();
  // The item count doubles as the index of the next free slot: with 3 items stocked the marker
  // goes to shelfPos[3]. On a full shelf it stays put.
  if (static_cast<int>(count) >= collectFoodCapacity || count >= shelfPos.size()) return;
  GameObject* top = shelfTopTransform.get();
  GameObject* slot = shelfPos[count].get();
  if (top && slot) top->setPosition(slot->position());
}

void FoodPlaceManager::Stock(Item& item, PlayerManager& carrier) {
  item.PlaceItem(shelfTopTransform);  // lands where the marker stands now
  item.showShelfLook(true);
  collectedItems.push_back(&item);
  item.gameObject().setParent(&gameObject(), true);
  MoveShelfTopTransform();
  item.goToCustomer = true;
  std::erase_if(carrier.collectedItem, [&item](const Ref<Item>& r) { return r.get() == &item; });
}

Item* FoodPlaceManager::NextGoodFrom(const PlayerManager& carrier) const {
  // Stock does not check for room itself; a full shelf is refused here.
  if (static_cast<int>(collectedItems.size()) >= collectFoodCapacity) return nullptr;
  // The others keep their order in the pile.
  for (size_t i = carrier.collectedItem.size(); i-- > 0;) {
    Item* item = carrier.collectedItem[i].get();
    if (item && item->itemName == shelfFoodName) return item;
  }
  return nullptr;
}

void FoodPlaceManager::reflect(ClassBuilder<FoodPlaceManager>& c) {
  c.field("HelperPos", &FoodPlaceManager::HelperPos)
      .field("collectFoodCapacity", &FoodPlaceManager::collectFoodCapacity)
      .field("shelfFoodName", &FoodPlaceManager::shelfFoodName)
      .field("shelfTopTransform", &FoodPlaceManager::shelfTopTransform)
      .field("collectedItems", &FoodPlaceManager::collectedItems)
      .field("shelfPos", &FoodPlaceManager::shelfPos)
      .op("MoveShelfTopTransform", &FoodPlaceManager::MoveShelfTopTransform);
}

}  // namespace velto::game
