// Pre-placement: at level start one of several sets of ground cells is chosen at random and
// a stack is placed on each of its cells, one every 0.1 s.
#pragma once
#include <vector>

#include "engine/engine.h"

namespace velto::game {

class PreplacedStackSpawner : public Behaviour<PreplacedStackSpawner> {
  VELTO_CLASS_NAMED(PreplacedStackSpawner, "Oru_AlreadyTilesSpawner")
 public:
  /// One alternative set of pre-placed cells.
  struct SpawnPointGroup {
    /// Ground cells, each receiving one stack.
    std::vector<Ref<GameObject>> spawnPoints;
  };

  /// The alternative sets; one is chosen per level.
  std::vector<SpawnPointGroup> spawnPointGroups;
  /// The stack template for pre-placed stacks.
  Ref<GameObject> tileHolderPrefab;

  void onStart() override;

  /// Places a stack on each cell of `group`, one every 0.1 s.
  Routine Oru_TPlaceGroup(std::vector<Ref<GameObject>> group);

  static void reflect(ClassBuilder<PreplacedStackSpawner>& c);
};

}  // namespace velto::game
