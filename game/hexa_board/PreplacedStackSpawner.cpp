/*
 * Fills one randomly chosen group of ground cells with stacks at level start. onStart picks the
 * group and starts a routine that, cell by cell, instantiates the template, waits, and then places
 * the copy. The JSON traits ahead of it let groups be saved, loaded and have their object
 * references remapped.
 */
#include "game/hexa_board/PreplacedStackSpawner.h"

#include <nlohmann/json.hpp>

#include "engine/class_builder.h"
#include "engine/random.h"
#include "game/hexa_board/StackDragController.h"
#include "game/hexa_board/TileStack.h"

namespace velto {

// Must stand before reflect, which registers a field of this type: a specialization has to be
// declared before its first use.
template <>
struct FieldTraits<game::PreplacedStackSpawner::SpawnPointGroup> {
  using G = game::PreplacedStackSpawner::SpawnPointGroup;
  static Json to(const G& g) { return Json{{"spawnPoints", FieldTraits<std::vector<Ref<GameObject>>>::to(g.spawnPoints)}}; }
  static G from(const Json& j) {
    if (!j.is_object()) throw std::invalid_argument("expected {\"spawnPoints\": [...]}");
    G g;
    // A missing key gives an empty group, while a value that isn't an object throws.
    if (j.contains("spawnPoints")) g.spawnPoints = FieldTraits<std::vector<Ref<GameObject>>>::from(j["spawnPoints"]);
    return g;
  }
  static void remap(G& g, const RemapTable& t) { FieldTraits<std::vector<Ref<GameObject>>>::remap(g.spawnPoints, t); }
};

}  // namespace velto

namespace velto::game {

namespace {
constexpr double kPlaceInterval = 0.1;
}  // namespace

void PreplacedStackSpawner::onStart() {
  if (spawnPointGroups.empty()) return;
  int g = engine().random.range(0, static_cast<int>(spawnPointGroups.size()));
  startRoutine(Oru_TPlaceGroup(spawnPointGroups[g].spawnPoints));
}

// The group is taken by value, so the routine owns its list across the waits.
Routine PreplacedStackSpawner::Oru_TPlaceGroup(std::vector<Ref<GameObject>> group) {
  Engine& e = engine();
  for (const Ref<GameObject>& t : group) {
    GameObject* tmpl = tileHolderPrefab.get();
    if (!tmpl || !t) continue;
    Ref<GameObject> copy = e.instantiate(*tmpl, t->position() + Vec3{0, TileStack::kPlacedLift, 0}, Quat::identity(), nullptr);
    // Meanwhile the copy fills itself and becomes an offered stack on its first frame.
    co_await waitSeconds(kPlaceInterval);

    // Both references are read again because either object may have been destroyed during the
    // wait; that cell is then skipped and the rest go on.
    GameObject* stack = copy.get();
    GameObject* cell = t.get();
    if (!stack || !cell) continue;
    // The level-start hand-out may have reached the copy while it was still offered.
    if (auto* controller = stack->get<StackDragController>()) e.destroy(controller);
    if (auto* holder = stack->get<TileStack>()) holder->placeOn(*cell);
  }
}

void PreplacedStackSpawner::reflect(ClassBuilder<PreplacedStackSpawner>& c) {
  c.field("spawnPointGroups", &PreplacedStackSpawner::spawnPointGroups)
      .templateField("tileHolderPrefab", &PreplacedStackSpawner::tileHolderPrefab);
}

}  // namespace velto::game
