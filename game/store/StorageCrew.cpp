#include "game/store/StorageCrew.h"

#include "game/store/ItemSpawnerManager.h"

namespace velto::game {

void StorageCrew::onStart() {
  for (ItemSpawnerManager* point : engine().findAll<ItemSpawnerManager>()) points_.push_back(point);
}

void StorageCrew::onUpdate() {
  for (Ref<ItemSpawnerManager>& ref : points_) {
    ItemSpawnerManager* point = ref.get();
    if (!point) continue;
    if (!point->started() || !point->isItemSpaceAvailable || point->isInvoking("SpawnInvoke")) continue;
    itemSpawnerManager = point;
    point->SpawnAllItems();
  }
}

}  // namespace velto::game
