/*
 * Keeps one production slot filled: the production point chooses the template, and a picked-up
 * good calls back for an instant copy or a later refill.
 */
#include "game/goods/ItemSpawner.h"

#include "engine/log.h"
#include "game/goods/Item.h"
#include "game/goods/ProductionPoint.h"

namespace velto::game {

void ItemSpawner::SpawnFood() {
  Item* tmpl = item.get();
  if (!tmpl) {
    engine().log.warning(gameObject().path() + ": a spawn slot has no goods template");
    return;
  }
  GameObject& slot = gameObject();
  itemObj = engine().instantiate(tmpl->gameObject(), slot.position(), slot.rotation(), &slot);
}

bool ItemSpawner::holdsGood() const {
  // Pick-up reparents the good to its carrier, so a living copy alone does not mean the slot is
  // occupied.
  const GameObject* good = itemObj.get();
  return good && good->parent() == &gameObject();
}

void ItemSpawner::ReadyToSpawn() {
  itemObj.reset();
  if (auto* point = gameObject().getInParent<ProductionPoint>()) point->isItemSpaceAvailable = true;
}

}  // namespace velto::game
