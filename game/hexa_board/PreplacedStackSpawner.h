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

namespace velto {

template <>
struct FieldTraits<game::PreplacedStackSpawner::SpawnPointGroup> {
  using G = game::PreplacedStackSpawner::SpawnPointGroup;
  static Json to(const G& g) { return Json{{"spawnPoints", FieldTraits<std::vector<Ref<GameObject>>>::to(g.spawnPoints)}}; }
  static G from(const Json& j) {
    if (!j.is_object()) throw std::invalid_argument("expected {\"spawnPoints\": [...]}");
    G g;
    if (j.contains("spawnPoints")) g.spawnPoints = FieldTraits<std::vector<Ref<GameObject>>>::from(j["spawnPoints"]);
    return g;
  }
  static void remap(G& g, const RemapTable& t) { FieldTraits<std::vector<Ref<GameObject>>>::remap(g.spawnPoints, t); }
};

}  // namespace velto

namespace velto::game {

inline void PreplacedStackSpawner::reflect(ClassBuilder<PreplacedStackSpawner>& c) {
  c.field("spawnPointGroups", &PreplacedStackSpawner::spawnPointGroups)
      .templateField("tileHolderPrefab", &PreplacedStackSpawner::tileHolderPrefab);
}

}  // namespace velto::game
