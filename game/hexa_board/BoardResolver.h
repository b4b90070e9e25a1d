// Resolves the board after a drop: the single-stack check of the dropped stack, then full
// passes over every placed stack (fewest tiles first) until nothing moves and nothing clears.
#pragma once
#include <vector>

#include "engine/engine.h"
#include "game/shell/SingleInstance.h"
#include "game/hexa_board/TileStack.h"

namespace velto::game {

/// Orders stacks by tile count, fewest first (equal counts in no defined order).
class TileStackComparer {
 public:
  int Compare(TileStack* x, TileStack* y) const {
    const int a = x->Oru_GetListSize(), b = y->Oru_GetListSize();
    return a < b ? -1 : (a > b ? 1 : 0);
  }
};

class BoardResolver : public Behaviour<BoardResolver>, public SingleInstance<BoardResolver> {
  VELTO_CLASS_NAMED(BoardResolver, "Oru_TilesHolderChecker")
 public:
  /// Transfers started by the running check or pass.
  int matchedTilesCount = 0;
  /// Placed stacks of the running full pass, sorted.
  std::vector<Ref<TileStack>> tilesHolders;
  /// A full pass is requested; it begins on the next frame.
  bool runCheckAllTilesHol = false;
  /// Seconds waited after each started transfer and after a scan that cleared stacks.
  float speed = 0.3f;
  /// The end-of-pass scan cleared at least one stack.
  bool tilesMatched = false;

  void onStart() override;
  void onUpdate() override;

  /// Begins the single-stack check of a freshly placed stack.
  void Oru_CheckOneTilesHolder(Ref<TileStack> _tilesHolder);
  /// Collects and sorts the placed stacks, then begins a full pass.
  void Oru_CheckAllTilesHolder();
  void Oru_FindFillTilesHolderArray();
  /// Game over when no ground cell is free.
  void Oru_CheckEmptyGround();

  Routine Oru_TCheckOneTilesHolder(Ref<TileStack> _tilesHolder);
  Routine Oru_TCheckAllTilesHolder();

  static void reflect(auto& c) {
    c.field("matchedTilesCount", &BoardResolver::matchedTilesCount)
        .field("tilesHolders", &BoardResolver::tilesHolders)
        .field("runCheckAllTilesHol", &BoardResolver::runCheckAllTilesHol)
        .field("speed", &BoardResolver::speed)
        .field("tilesMatched", &BoardResolver::tilesMatched)
        .op("Oru_CheckOneTilesHolder", &BoardResolver::Oru_CheckOneTilesHolder)
        .op("Oru_CheckAllTilesHolder", &BoardResolver::Oru_CheckAllTilesHolder)
        .op("Oru_FindFillTilesHolderArray", &BoardResolver::Oru_FindFillTilesHolderArray)
        .op("Oru_CheckEmptyGround", &BoardResolver::Oru_CheckEmptyGround);
  }

 private:
  /// Ends a check or pass: when it started transfers, requests a full pass and returns true.
  bool passAgainIfMoved();

  /// A neighbour list copy for one walk, on a reused buffer (given back when the walk ends,
  /// or dropped when the checker is gone first).
  class NeighbourList {
   public:
    explicit NeighbourList(BoardResolver& c);
    ~NeighbourList();
    NeighbourList(const NeighbourList&) = delete;
    NeighbourList& operator=(const NeighbourList&) = delete;
    std::vector<Ref<Collider>>* operator->() { return &list_; }
    std::vector<Ref<Collider>>& operator*() { return list_; }

   private:
    Ref<BoardResolver> checker_;
    std::vector<Ref<Collider>> list_;
  };
  std::vector<std::vector<Ref<Collider>>> spareLists_;
  std::vector<TileStack*> placed_, scan_;  // reused by every pass
};

}  // namespace velto::game
