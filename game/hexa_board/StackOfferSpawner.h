// The offer spawner: one stack per offer point at level start and a new set whenever the
// last stack of the current set has been dropped.
#pragma once
#include <vector>

#include "engine/engine.h"

namespace velto::game {

class StackOfferSpawner : public Behaviour<StackOfferSpawner> {
  VELTO_CLASS_NAMED(StackOfferSpawner, "Oru_TilesHolderSpawner")
 public:
  /// Offer points, in spawn order.
  std::vector<Ref<GameObject>> spawnPoints;
  /// The stack template.
  Ref<GameObject> tilesHolderPrefab;
  /// Offered stacks spawned and not yet dropped.
  int spawTilesHolCount = 0;

  void onStart() override;

  /// Spawns one set of offered stacks and plays this object's audio source.
  void Oru_SpawnTileHolders();
  /// Gives every offered stack a drag controller.
  void Oru_AddTileControllers();
  /// One drop: at 0 the next set is spawned at once.
  void Oru_DecreaseTileHolderCount();

  static void reflect(auto& c) {
    c.field("spawnPoints", &StackOfferSpawner::spawnPoints)
        .templateField("tilesHolderPrefab", &StackOfferSpawner::tilesHolderPrefab)
        .field("spawTilesHolCount", &StackOfferSpawner::spawTilesHolCount, Range{0, 1000000})
        .op("Oru_SpawnTileHolders", &StackOfferSpawner::Oru_SpawnTileHolders)
        .op("Oru_AddTileControllers", &StackOfferSpawner::Oru_AddTileControllers)
        .op("Oru_DecreaseTileHolderCount", &StackOfferSpawner::Oru_DecreaseTileHolderCount);
  }
};

}  // namespace velto::game
