// A spawn slot below a production point: holds the copy of the template its point chose.
#pragma once
#include "engine/engine.h"
#include "game/goods/Item.h"

namespace velto::game {

class ItemSpawner : public Behaviour<ItemSpawner> {
  VELTO_CLASS(ItemSpawner)
 public:
  /// The template the slot copies, chosen by its production point at every refill.
  Ref<Item> item;
  /// The copy standing in the slot now, or none.
  Ref<GameObject> itemObj;

  /// Copies `item` into the slot, parented to it.
  void SpawnFood();
  /// Empties the slot and flags its production point for a refill.
  void ReadyToSpawn();
  /// A good still stands in the slot (its copy is alive and not yet picked up).
  bool holdsGood() const;

  static void reflect(auto& c) {
    c.templateField("item", &ItemSpawner::item)
        .field("itemObj", &ItemSpawner::itemObj)
        .op("SpawnFood", &ItemSpawner::SpawnFood)
        .op("ReadyToSpawn", &ItemSpawner::ReadyToSpawn);
  }
};

}  // namespace velto::game
