#include "game/goods/ProductionPoint.h"

#include "engine/log.h"
#include "engine/random.h"
#include "game/goods/Item.h"
#include "game/goods/ItemSpawner.h"

namespace velto::game {

namespace {
constexpr float kRefillDelay = 0.4f;

void gatherSlots(const GameObject& o, std::vector<Ref<ItemSpawner>>& out) {
  if (!o.activeInHierarchy()) return;
  std::vector<ItemSpawner*> own;
  o.getAll(own);
  for (ItemSpawner* s : own)
    if (s->enabled()) out.push_back(s);
  for (auto& child : o.children()) gatherSlots(*child, out);
}
}  // namespace

void ProductionPoint::onStart() {
  isItemSpaceAvailable = true;
  gatherSlots(gameObject(), itemSpawners);
}

void ProductionPoint::SpawnAllItems() { invoke("SpawnInvoke", kRefillDelay); }

void ProductionPoint::SpawnInvoke() { startRoutine(spawnRoutine()); }

// Only empty slots get a copy: a slot keeps the good it still holds, so goods never pile
// up in a slot however often the point is refilled. The point is stocked afterwards either way.
Routine ProductionPoint::spawnRoutine() {
  if (itemPrefabs.empty()) {
    engine().log.warning(gameObject().path() + ": a production point has no goods templates");
    co_return;
  }
  for (Ref<ItemSpawner>& ref : itemSpawners) {
    ItemSpawner* slot = ref.get();
    if (!slot || slot->holdsGood()) continue;
    int pick = engine().random.range(0, static_cast<int>(itemPrefabs.size()));
    slot->item = itemPrefabs[static_cast<size_t>(pick)];
    slot->SpawnFood();
  }
  isItemSpaceAvailable = false;
  co_await nextFrame();
}

}  // namespace velto::game
