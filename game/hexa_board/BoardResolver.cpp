#include "game/hexa_board/BoardResolver.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/physics.h"
#include "game/hexa_board/StackDragController.h"
#include "game/hexa_level/HexaLevelManager.h"
#include "game/shell/GameFacts.h"

namespace velto::game {

// A walk's copy of a neighbour list in a buffer borrowed from the checker: the buffers keep
// their capacity from pass to pass, so a pass allocates nothing once they have grown.
BoardResolver::NeighbourList::NeighbourList(BoardResolver& c) : checker_(c) {
  if (!c.spareLists_.empty()) {
    list_.swap(c.spareLists_.back());
    c.spareLists_.pop_back();
  }
}

BoardResolver::NeighbourList::~NeighbourList() {
  list_.clear();
  if (checker_) checker_->spareLists_.push_back(std::move(list_));
}

namespace {
TileStack* holderOf(const Ref<Collider>& c) {
  Collider* col = c.get();
  return col ? col->gameObject().get<TileStack>() : nullptr;
}
}  // namespace

void BoardResolver::onStart() { claimInstance(); }

void BoardResolver::onUpdate() {
  if (!runCheckAllTilesHol) return;
  runCheckAllTilesHol = false;
  Oru_CheckAllTilesHolder();
}

void BoardResolver::Oru_CheckOneTilesHolder(Ref<TileStack> _tilesHolder) {
  startRoutine(Oru_TCheckOneTilesHolder(_tilesHolder));
}

void BoardResolver::Oru_CheckAllTilesHolder() {
  Oru_FindFillTilesHolderArray();
  startRoutine(Oru_TCheckAllTilesHolder());
}

void BoardResolver::Oru_FindFillTilesHolderArray() {
  std::vector<TileStack*>& placed = placed_;
  engine().findAll(placed);
  std::erase_if(placed, [](TileStack* h) { return !h->enabled(); });
  TileStackComparer comparer;
  std::sort(placed.begin(), placed.end(),
            [&comparer](TileStack* x, TileStack* y) { return comparer.Compare(x, y) < 0; });
  tilesHolders.assign(placed.begin(), placed.end());
}

void BoardResolver::Oru_CheckEmptyGround() {
  if (engine().findWithTag(tags::GroundTile)) return;
  if (auto* manager = HexaLevelManager::current()) manager->Oru_Retry();
}

// Single-stack check: the dropped stack P receives from every neighbour showing its top colour.
Routine BoardResolver::Oru_TCheckOneTilesHolder(Ref<TileStack> _tilesHolder) {
  Log& log = engine().log;
  // A copy: the walk keeps this list even when later frames give P a new one.
  NeighbourList neighbours(*this);
  if (TileStack* p = _tilesHolder.get()) neighbours->assign(p->colliders.begin(), p->colliders.end());

  for (const Ref<Collider>& n : *neighbours) {
    TileStack* h = holderOf(n);
    if (!h) continue;
    if (h->tiles.empty()) {
      co_await nextFrame();
      continue;
    }
    log.debug("idr arha hy kia?");
    TileStack* p = _tilesHolder.get();
    if (p && !p->tiles.empty() && p->topColorId() == h->topColorId()) {
      ++matchedTilesCount;
      h->startRoutine(h->Oru_TThrowTiles(p));
      // Lets the transfer begin; with a short speed several transfers overlap.
      co_await waitSeconds(speed);
    }
  }
  if (!passAgainIfMoved()) {
    StackDragController::addToOfferedStacks(engine());
    Oru_CheckEmptyGround();
  }
  // The request is served next frame, when this routine has nothing left to do but end.
  co_await nextFrame();
}

bool BoardResolver::passAgainIfMoved() {
  engine().log.debug("Finished processing all objects");
  if (matchedTilesCount == 0) return false;
  matchedTilesCount = 0;
  runCheckAllTilesHol = true;  // served next frame
  return true;
}

// Full pass: every placed stack, fewest tiles first, collects the top runs of its
// neighbours that show its top colour; then, if nothing moved, the clear rule everywhere.
Routine BoardResolver::Oru_TCheckAllTilesHolder() {
  NeighbourList neighbours(*this);
  for (size_t k = 0; k < tilesHolders.size(); ++k) {
    if (!tilesHolders[k]) co_await nextFrame();
    if (k >= tilesHolders.size()) break;
    TileStack* s = tilesHolders[k].get();
    if (!s || s->tiles.empty()) {
      co_await nextFrame();
      continue;
    }
    neighbours->assign(s->colliders.begin(), s->colliders.end());
    for (const Ref<Collider>& n : *neighbours) {
      // Read again after every wait: S or H may have changed or gone.
      s = k < tilesHolders.size() ? tilesHolders[k].get() : nullptr;
      TileStack* h = holderOf(n);
      // A stack never takes from the stack it is still pouring into: the two transfers
      // would swap tiles and leave both tops unchanged, so the passes would never end.
      // Taking from any other neighbour meanwhile is allowed.
      if (s && !s->tiles.empty() && h && !h->tiles.empty() && !s->isGivingTo(h) && s->topColorId() == h->topColorId()) {
        ++matchedTilesCount;
        h->startRoutine(h->Oru_TThrowTiles(s));
        co_await waitSeconds(speed);
      }
    }
  }
  if (!passAgainIfMoved()) {
    engine().findAll(scan_);
    for (TileStack* h : scan_) {
      h->Oru_CheckLimitReached();
      if (h->isTilesMatched) {
        h->isTilesMatched = false;
        tilesMatched = true;
      }
    }
    if (tilesMatched) {
      co_await waitSeconds(speed);
      tilesMatched = false;
      runCheckAllTilesHol = true;
    } else {
      // The board is stable. Only now may a full board lose: after a pass that moved tiles
      // a transfer may still be pouring and free its giver's cell once the pass has ended.
      StackDragController::addToOfferedStacks(engine());
      Oru_CheckEmptyGround();
    }
  }
  tilesHolders.clear();
  co_await nextFrame();
}

}  // namespace velto::game
