// A production point: the spawn slots below it and the goods templates it stocks. It wants a
// refill from its first frame and again after any of its crew-delivered goods is taken.
#pragma once
#include <vector>

#include "engine/engine.h"
#include "game/goods/Item.h"
#include "game/goods/ItemSpawner.h"

namespace velto::game {

class ProductionPoint : public Behaviour<ProductionPoint> {
  VELTO_CLASS_NAMED(ProductionPoint, "ItemSpawnerManager")
 public:
  /// The point wants a refill.
  bool isItemSpaceAvailable = false;
  /// Its active slots in hierarchy order, gathered at the first frame.
  std::vector<Ref<ItemSpawner>> itemSpawners;
  /// Templates the point stocks (at least one); the storage crew also uses the first.
  std::vector<Ref<Item>> itemPrefabs;

  void onStart() override;
  /// Refills every slot 0.4 s from now.
  void SpawnAllItems();
  /// The delayed refill (called by name).
  void SpawnInvoke();
  Routine spawnRoutine();

  static void reflect(auto& c) {
    c.field("isItemSpaceAvailable", &ProductionPoint::isItemSpaceAvailable)
        .field("itemSpawners", &ProductionPoint::itemSpawners)
        .templateField("itemPrefabs", &ProductionPoint::itemPrefabs)
        .op("SpawnAllItems", &ProductionPoint::SpawnAllItems)
        .op("SpawnInvoke", &ProductionPoint::SpawnInvoke);
  }
};

}  // namespace velto::game
