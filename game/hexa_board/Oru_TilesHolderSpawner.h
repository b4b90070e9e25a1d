// The offer spawner: one stack per offer point at level start and a new set whenever the
// last stack of the current set has been dropped.
#pragma once
#include <vector>

#include "engine/engine.h"

namespace velto::game {

class Oru_TilesHolderSpawner : public Behaviour<Oru_TilesHolderSpawner> {
  VELTO_CLASS(Oru_TilesHolderSpawner)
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

  static void reflect(ClassBuilder<Oru_TilesHolderSpawner>& c) {
    c.field("spawnPoints", &Oru_TilesHolderSpawner::spawnPoints)
        .templateField("tilesHolderPrefab", &Oru_TilesHolderSpawner::tilesHolderPrefab)
        .field("spawTilesHolCount", &Oru_TilesHolderSpawner::spawTilesHolCount, Range{0, 1000000})
        .op("Oru_SpawnTileHolders", &Oru_TilesHolderSpawner::Oru_SpawnTileHolders)
        .op("Oru_AddTileControllers", &Oru_TilesHolderSpawner::Oru_AddTileControllers)
        .op("Oru_DecreaseTileHolderCount", &Oru_TilesHolderSpawner::Oru_DecreaseTileHolderCount);
  }
};

}  // namespace velto::game
