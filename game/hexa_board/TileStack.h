// A stack of tiles, bottom to top. Offered (disabled, waiting at an offer point) or placed
// (enabled, on a ground cell on layer 15, refreshing its neighbour list every frame).
#pragma once
#include <vector>

#include "engine/engine.h"
#include "game/hexa_board/HexTile.h"

namespace velto::game {

/// Most tiles one spawn adds, and the largest `maxTiles` (bounded work per call).
inline constexpr int kMaxSpawnTiles = 64;

class TileStack : public Behaviour<TileStack> {
  VELTO_CLASS_NAMED(TileStack, "Oru_TilesHolder")
 public:
  /// Most tiles a freshly spawned stack holds (at least 2 are drawn).
  int maxTiles = 2;
  /// The tiles, index 0 at the bottom; the last one is the top tile.
  std::vector<Ref<HexTile>> tiles;
  /// Tile templates the stack draws its colours from.
  std::vector<Ref<GameObject>> tilesPrefabs;
  /// Child marker: where the next tile goes.
  Ref<GameObject> spawnPoint;
  /// Local height of the spawn point: 0.45 per tile held.
  float yIncVal = 0;
  /// Sizes drawn at creation: total, bottom run, top run.
  int totalTilesCount = 0;
  int firstColorTilesCount = 0;
  int secondColorTilesCount = 0;
  /// Full size of the box that finds neighbours (world units).
  Vec3 boxSize{1, 1, 1};
  /// Layers the neighbour query looks at (the placed-stack layer).
  int layerMask = 0;
  /// Neighbour list: other placed stacks touching the box, replaced whole every frame.
  std::vector<Ref<Collider>> colliders;
  /// The ground cell the stack stands on; empty while offered.
  Ref<GameObject> groundTile;
  /// Set when the clear rule removed a run; read and reset by the board checker.
  bool isTilesMatched = false;
  /// Effects spawned on the cell during a hammer removal.
  Ref<GameObject> hammer;
  Ref<GameObject> particles;
  /// Length of the top run found by the clear rule; counts down while it is removed.
  int matchedCount = 0;

  void onStart() override;
  void onUpdate() override;
  void onDisable() override;
  void onPointerDown() override;

  /// Adds `tilesToSpawn` tiles of one randomly chosen template.
  void Oru_SpawnTiles(int tilesToSpawn);
  void Oru_IncreaseYSpawnPointYPos();
  void Oru_DecreaseYSpawnPointYPos();
  /// The same colliders in the same order, without this stack's own.
  std::vector<Ref<Collider>> Oru_FilterOutSelfColliders(std::vector<Ref<Collider>> colliders);
  int Oru_GetListSize();
  /// Starts on this stack the transfer of its top run onto `matchedTileHolder`.
  void Oru_ThrowTiles(Ref<TileStack> matchedTileHolder);
  /// The clear rule: a top run of 10+ on a stack of 10+ tiles is removed.
  void Oru_CheckLimitReached();
  /// Starts the hammer removal routine.
  void removetime();

  /// The transfer routine (runs on the giving stack; hiding the giver ends it).
  Routine Oru_TThrowTiles(Ref<TileStack> matchedTileHolder);
  /// The hammer removal routine.
  Routine Oru_TRemoveTime();

  static void reflect(auto& c) {
    c.field("maxTiles", &TileStack::maxTiles, Range{2, kMaxSpawnTiles})
        .field("tiles", &TileStack::tiles)
        .templateField("tilesPrefabs", &TileStack::tilesPrefabs)
        .field("spawnPoint", &TileStack::spawnPoint)
        .field("yIncVal", &TileStack::yIncVal)
        .field("totalTilesCount", &TileStack::totalTilesCount)
        .field("firstColorTilesCount", &TileStack::firstColorTilesCount)
        .field("secondColorTilesCount", &TileStack::secondColorTilesCount)
        .field("boxSize", &TileStack::boxSize)
        .field("layerMask", &TileStack::layerMask)
        .field("colliders", &TileStack::colliders)
        .field("groundTile", &TileStack::groundTile)
        .field("isTilesMatched", &TileStack::isTilesMatched)
        .field("hammer", &TileStack::hammer)
        .field("particles", &TileStack::particles)
        .field("matchedCount", &TileStack::matchedCount)
        .op("Oru_SpawnTiles", &TileStack::Oru_SpawnTiles, {Range{0, kMaxSpawnTiles}})
        .op("Oru_IncreaseYSpawnPointYPos", &TileStack::Oru_IncreaseYSpawnPointYPos)
        .op("Oru_DecreaseYSpawnPointYPos", &TileStack::Oru_DecreaseYSpawnPointYPos)
        .op("Oru_FilterOutSelfColliders", &TileStack::Oru_FilterOutSelfColliders)
        .op("Oru_GetListSize", &TileStack::Oru_GetListSize)
        .op("Oru_ThrowTiles", &TileStack::Oru_ThrowTiles)
        .op("Oru_CheckLimitReached", &TileStack::Oru_CheckLimitReached)
        .op("removetime", &TileStack::removetime);
  }

  /// Top tile's colour id, or -1 with no tiles (no colour id is negative).
  int topColorId() const;
  /// A transfer from this stack is under way.
  bool isGiving() const { return giving_ > 0; }
  /// A transfer from this stack onto `receiver` is under way.
  bool isGivingTo(const TileStack* receiver) const;
  /// A placed stack stands this far above its cell, world units.
  static constexpr float kPlacedLift = 0.25f;
  /// Places the stack on a ground cell (a drop or a pre-placement): kPlacedLift above it on
  /// the placed-stack layer, enabled, with the cell as its groundTile and tagged occupied.
  void placeOn(GameObject& cell);

 private:
  void moveSpawnPoint(float dy);
  /// Tags the cell free again and gives it the free look.
  void freeGroundTile();
  /// Hands a clear of `cleared` tiles to the level manager: its incrementAmount, then the raise.
  void raiseProgressBar(int cleared);
  /// The last steps of a hammer removal: disarm, bar back, effects gone, the cell's free look.
  void endHammerRemoval();
  std::vector<Collider*> overlap_;  // reused by the per-frame query
  bool hammered_ = false;           // a hammer tap freed the cell already
  bool hammerPending_ = false;      // the removal has not reached its last step
  Ref<GameObject> hammerObj_, particleObj_;  // the removal's effects on the cell
  int giving_ = 0;                  // transfers from this stack under way
  std::vector<ObjectId> givingTo_;  // their receivers (one entry per transfer)
};

}  // namespace velto::game
