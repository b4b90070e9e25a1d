#include "game/hexa_board/TileStack.h"

#include <algorithm>

#include "engine/device.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/rendering.h"
#include "game/hexa_level/HexaLevelManager.h"
#include "game/shell/DeveloperKeys.h"
#include "game/shell/GameFacts.h"

namespace velto::game {

namespace {
constexpr float kTileStep = 0.45f;       // local height of one tile slot
constexpr double kTileInterval = 0.05;   // between the tiles of one transfer
constexpr int kClearThreshold = 10;      // tiles in the stack and in its top run
constexpr size_t kRoomForTiles = 24;
constexpr int kHapticMs = 50;
constexpr float kEmptiedLifetime = 1.0f; // an emptied or fully cleared stack lingers this long
constexpr double kHammerWaits[] = {0.2, 0.3, 0.5};
constexpr float kHammerLifetime = 0.5f;
constexpr float kParticlesLifetime = 1.1f;
constexpr float kStackAfterHammer = 0.3f;
}  // namespace

// --- Moments ------------------------------------------------------------------------------

// Creation: a bottom run and a top run (the top run at least one tile), then the stack
// waits as an offered stack doing no per-frame work until it is placed.
void TileStack::onStart() {
  // Room for a tall stack and a transfer per neighbour: pouring allocates nothing.
  tiles.reserve(kRoomForTiles);
  gameObject().reserveChildren(kRoomForTiles + 1);  // the tiles and the spawn point
  givingTo_.reserve(6);
  auto& rnd = engine().random;
  totalTilesCount = rnd.range(2, maxTiles + 1);
  firstColorTilesCount = rnd.range(0, totalTilesCount);
  Oru_SpawnTiles(firstColorTilesCount);
  secondColorTilesCount = totalTilesCount - firstColorTilesCount;
  Oru_SpawnTiles(secondColorTilesCount);
  setEnabled(false);
}

void TileStack::onUpdate() {
  Engine& e = engine();
  reloadOnKeyR(e);
  // Neighbour list, replaced whole; the scratch and list keep their capacity between frames.
  GameObject& self = gameObject();
  e.physics().overlapBox(self.position(), boxSize * 0.5f, Quat::identity(), static_cast<uint32_t>(layerMask), overlap_);
  colliders.clear();
  for (Collider* c : overlap_)
    if (c->owner() != &self) colliders.push_back(c);  // the same rule as Oru_FilterOutSelfColliders
}

// A stack that leaves the board while its hammer removal runs (it gave its last tile away
// and was hidden, or it is destroyed) takes the routine with it: the removal ends here.
void TileStack::onDisable() {
  if (hammerPending_) endHammerRemoval();
}

void TileStack::onPointerDown() {
  auto* manager = HexaLevelManager::current();
  if (!manager || !manager->isHammer || !groundTile) return;
  // The cell counts as free from the tap on.
  groundTile->tag = tags::GroundTile;
  hammered_ = true;
  removetime();
}

// --- Tiles and heights ----------------------------------------------------------------------

void TileStack::Oru_SpawnTiles(int tilesToSpawn) {
  if (tilesToSpawn <= 0 || tilesPrefabs.empty()) return;
  GameObject* tmpl = tilesPrefabs[engine().random.range(0, static_cast<int>(tilesPrefabs.size()))].get();
  if (!tmpl) return;
  for (int k = 0; k < tilesToSpawn; ++k) {
    Vec3 at = spawnPoint ? spawnPoint->position() : gameObject().position();
    GameObject* t = engine().instantiate(*tmpl, at, Quat::identity(), owner());
    if (auto* tile = t->get<HexTile>()) tiles.push_back(tile);
    Oru_IncreaseYSpawnPointYPos();
  }
}

void TileStack::Oru_IncreaseYSpawnPointYPos() { moveSpawnPoint(kTileStep); }
void TileStack::Oru_DecreaseYSpawnPointYPos() { moveSpawnPoint(-kTileStep); }

void TileStack::moveSpawnPoint(float dy) {
  yIncVal += dy;
  if (GameObject* sp = spawnPoint.get()) {
    Vec3 p = sp->localPosition();
    sp->setLocalPosition({p.x, yIncVal, p.z});
  }
}

std::vector<Ref<Collider>> TileStack::Oru_FilterOutSelfColliders(std::vector<Ref<Collider>> in) {
  std::vector<Ref<Collider>> out;
  for (auto& c : in)
    if (c.get() && c->owner() != owner()) out.push_back(c);
  return out;
}

int TileStack::Oru_GetListSize() { return static_cast<int>(tiles.size()); }

bool TileStack::isGivingTo(const TileStack* receiver) const {
  return receiver && std::find(givingTo_.begin(), givingTo_.end(), receiver->id()) != givingTo_.end();
}

int TileStack::topColorId() const {
  const HexTile* top = tiles.empty() ? nullptr : tiles.back().get();
  return top ? top->colorId : -1;
}

// --- Transfer ---------------------------------------------------------------------------------

void TileStack::Oru_ThrowTiles(Ref<TileStack> matchedTileHolder) {
  startRoutine(Oru_TThrowTiles(matchedTileHolder));
}

Routine TileStack::Oru_TThrowTiles(Ref<TileStack> matchedTileHolder) {
  // Counts this transfer as under way until the routine ends or is stopped.
  struct Giving {
    Ref<TileStack> self;
    ObjectId to;
    Giving(TileStack* s, ObjectId receiver) : self(s), to(receiver) {
      ++s->giving_;
      s->givingTo_.push_back(receiver);
    }
    ~Giving() {
      if (auto* s = self.get()) {
        --s->giving_;
        auto it = std::find(s->givingTo_.begin(), s->givingTo_.end(), to);
        if (it != s->givingTo_.end()) s->givingTo_.erase(it);
      }
    }
  } giving(this, matchedTileHolder.id());
  int i = static_cast<int>(tiles.size()) - 1;
  for (;;) {
    // Both stacks are read again before every tile: other transfers may have changed
    // either of them during the wait.
    TileStack* receiver = matchedTileHolder.get();
    if (i < 0 || i >= static_cast<int>(tiles.size()) || !receiver || receiver->tiles.empty()) co_return;
    // Two stacks never pour into each other at once: each would hand the other's tiles
    // back and both tops would stay the same colour, so the board would never settle.
    if (receiver->isGivingTo(this)) co_return;
    HexTile* tile = tiles[i].get();
    if (!tile || tile->colorId != receiver->topColorId()) co_return;

    tile->Oru_GotoTarget(receiver);
    tile->gameObject().setParent(receiver->owner(), true);
    tiles.erase(tiles.begin() + i);

    if (tiles.empty()) {
      freeGroundTile();
      gameObject().setActive(false);  // stops this routine at its next wait
      engine().destroy(owner(), kEmptiedLifetime);
      setEnabled(false);
      co_return;
    }
    Oru_DecreaseYSpawnPointYPos();
    co_await waitSeconds(kTileInterval);
    --i;
  }
}

// --- Clear rule -------------------------------------------------------------------------------

void TileStack::Oru_CheckLimitReached() {
  Log& log = engine().log;
  if (static_cast<int>(tiles.size()) < kClearThreshold) {
    log.debug("Not Much Tiles");
    return;
  }
  const int topColor = topColorId();
  matchedCount = 0;
  for (int k = static_cast<int>(tiles.size()) - 1; k >= 0; --k) {
    const HexTile* t = tiles[k].get();
    if (!t || t->colorId != topColor) break;
    ++matchedCount;
  }
  if (matchedCount < kClearThreshold) {
    log.debug("NotSameColor");
    return;
  }
  const bool wholeStack = matchedCount == static_cast<int>(tiles.size());

  const int cleared = matchedCount;
  isTilesMatched = true;

  while (matchedCount > 0) {
    if (HexTile* t = tiles.back().get()) t->Oru_PlayDestroyAnim();
    tiles.pop_back();
    Oru_DecreaseYSpawnPointYPos();
    --matchedCount;
  }
  engine().device.vibrate(kHapticMs);
  raiseProgressBar(cleared);
  log.debug("SameColor");

  if (wholeStack) {
    engine().destroy(owner(), kEmptiedLifetime);
    if (groundTile) freeGroundTile();
  }
}

void TileStack::freeGroundTile() {
  GameObject* cell = groundTile.get();
  // After a hammer tap the cell is free already and may hold a newly dropped stack; tagging
  // it again would offer an occupied cell.
  if (!cell || hammered_) return;
  cell->tag = tags::GroundTile;
  auto* manager = HexaLevelManager::current();
  if (auto* r = cell->get<MeshRenderer>(); r && manager) r->setSharedMaterial(manager->groundMat);
}

void TileStack::raiseProgressBar(int cleared) {
  // The level manager reads the count from its public field when it raises the bar.
  auto* manager = HexaLevelManager::current();
  if (!manager) return;
  manager->incrementAmount = static_cast<float>(cleared);
  manager->Oru_IncreaseLevelSlider();
}

void TileStack::placeOn(GameObject& cell) {
  gameObject().setPosition(cell.position() + Vec3{0, kPlacedLift, 0});
  cell.tag = tags::Untagged;  // occupied
  setEnabled(true);
  groundTile = &cell;
  gameObject().setLayer(layers::PlacedStack);
}

// --- Hammer removal ---------------------------------------------------------------------------

void TileStack::removetime() { startRoutine(Oru_TRemoveTime()); }

Routine TileStack::Oru_TRemoveTime() {
  Engine& e = engine();
  hammerPending_ = true;
  co_await waitSeconds(kHammerWaits[0]);

  Ref<GameObject> cell = groundTile;
  if (hammer && cell) hammerObj_ = e.instantiate(*hammer, cell.get());
  co_await waitSeconds(kHammerWaits[1]);

  if (auto* m = HexaLevelManager::current()) m->isHammer = false;
  if (hammerObj_) e.destroy(hammerObj_.get(), kHammerLifetime);
  if (particles && cell) particleObj_ = e.instantiate(*particles, cell.get());
  co_await waitSeconds(kHammerWaits[2]);

  if (particleObj_) e.destroy(particleObj_.get(), kParticlesLifetime);
  hammerObj_.reset();  // both effects go on their own timers now
  particleObj_.reset();
  e.destroy(owner(), kStackAfterHammer);
  endHammerRemoval();
}

void TileStack::endHammerRemoval() {
  hammerPending_ = false;
  Engine& e = engine();
  // Cut short: the hammer goes with the stack, a burst already shown plays out.
  if (GameObject* h = hammerObj_.get()) e.destroy(h);
  if (GameObject* p = particleObj_.get()) e.destroy(p, kParticlesLifetime);
  hammerObj_.reset();
  particleObj_.reset();
  auto* m = HexaLevelManager::current();
  if (!m || m->pendingDestroy()) return;  // the scene is ending
  m->isHammer = false;
  if (m->Hit) m->Hit->setActive(false);
  if (m->Alltool) m->Alltool->setActive(true);
  // A stack dropped on the freed cell meanwhile keeps the cell's occupied look.
  if (GameObject* c = groundTile.get(); c && c->tag == tags::GroundTile)
    if (auto* r = c->get<MeshRenderer>()) r->setSharedMaterial(m->groundMat);
}

}  // namespace velto::game
