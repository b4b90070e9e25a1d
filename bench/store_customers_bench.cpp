// The store per frame with its customers: at its normal size (the customers of the start
// shopping, the avatar serving at the desk, shelves kept stocked), and under stress: every
// area open, every shelf full, 200 customers and 10 helpers' worth of agents walking the whole
// store (shelf spots, the queue line, the production row, the dressing rooms, the entrance)
// on top of the store's own customers; and the store crowded with its own customers (the
// game's rules, not stand-ins) and ten hired helpers.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/alloc_counter.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/navigation.h"
#include "engine/prefs.h"
#include "game/staff/Customer.h"
#include "game/staff/CustomerPoints.h"
#include "game/staff/CustomerSpawner.h"
#include "game/staff/HelperSpawner.h"
#include "game/staff/Helper.h"
#include "game/goods/Shelf.h"
#include "game/goods/Item.h"
#include "game/goods/ProductionPoint.h"
#include "game/goods/CarryPile.h"
#include "game/shell/GameFacts.h"
#include "scenes/store_values.h"

using namespace velto;
using namespace velto::game;
namespace st = velto::scenes::store;

namespace {

constexpr double kDt = 1.0 / 60.0;

void load(Engine& e) {
  e.log.toStderr = false;
  e.loadSceneNow(velto::game::scenes::StoreName);
  for (int i = 0; i < 30; ++i) e.frame(kDt);
}

/// Tops every shown shelf up to full, as a carrier would stock it.
void stockShelves(Engine& e) {
  GameObject* avatar = e.findPath("Player");
  CarryPile* pile = avatar->get<CarryPile>();
  for (Shelf* shelf : e.findAll<Shelf>()) {
    Item* tmpl = nullptr;
    for (ProductionPoint* p : e.findAll<ProductionPoint>())
      if (!p->itemPrefabs.empty() && p->itemPrefabs[0]->itemName == shelf->shelfFoodName) tmpl = p->itemPrefabs[0].get();
    if (!tmpl) continue;
    while (static_cast<int>(shelf->collectedItems.size()) < shelf->collectFoodCapacity) {
      auto* item = e.instantiate(tmpl->gameObject(), avatar)->get<Item>();
      item->goToPlayer = false;
      item->itemCollectPos = pile->itemCollectPos;
      pile->collectedItem.push_back(item);
      shelf->Stock(*item, *pile);
    }
  }
  pile->RebuildPile();
}

/// Agents that walk from one of the store's busy places to another for as long as they live.
struct Walkers {
  std::vector<Vec3> places;
  std::vector<NavAgent*> agents;
  uint32_t seed = 12345;

  uint32_t next() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  }
  void collectPlaces(Engine& e) {
    for (CustomerPoints* p : e.findAll<CustomerPoints>()) places.push_back(p->gameObject().position());
    for (const Vec3& q : st::kQueueSlots) places.push_back(q);
    for (float x : st::kProductionX) places.push_back({x, 0, 6});
    for (const auto& r : st::kDressingRooms) places.push_back(r.position + Vec3{0, 0, 4});
    places.push_back({0, 0, -12});
    places.push_back({st::kCustomerSpawn.x, 0, -13});
  }
  void spawn(Engine& e, int count, bool helperLike) {
    GameObject* tmpl = e.resource("Customers/Customer 0");
    for (int i = 0; i < count; ++i) {
      Vec3 at = places[next() % places.size()];
      GameObject* o = e.instantiate(*tmpl, at, Quat::identity());
      // The walk is driven here: the shopper's own rules would hold all but a few at the door.
      e.destroy(o->get<Customer>());
      if (helperLike) o->tag = "Untagged";
      agents.push_back(o->get<NavAgent>());
    }
  }
  size_t arrivals = 0;
  void retarget() {
    for (NavAgent* a : agents)
      if (!a->pathPending() && a->remainingDistance() <= a->stoppingDistance + 0.05f) {
        a->setDestination(places[next() % places.size()]);
        ++arrivals;
      }
  }
  /// Pairs of agents standing closer than half their radii together (avoidance failing).
  size_t overlaps() const {
    size_t n = 0;
    for (size_t i = 0; i < agents.size(); ++i)
      for (size_t j = i + 1; j < agents.size(); ++j) {
        const float reach = 0.5f * (agents[i]->radius + agents[j]->radius);
        n += distance(agents[i]->owner()->position(), agents[j]->owner()->position()) < reach;
      }
    return n;
  }
};

void BM_StoreCustomersNormal(benchmark::State& state) {
  Engine e;
  load(e);
  e.findPath("Player")->setPosition(st::kCashierSpot);
  stockShelves(e);
  for (int i = 0; i < 600; ++i) e.frame(kDt);  // the customers of the start are in and shopping
  size_t frames = 0, allocs = 0;
  for (auto _ : state) {
    if (frames % 600 == 0) {
      state.PauseTiming();
      stockShelves(e);
      state.ResumeTiming();
    }
    const size_t before = bench::allocations();
    e.frame(kDt);
    allocs += bench::allocations() - before;
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
  state.counters["customers"] = static_cast<double>(e.findAll<Customer>().size());
  state.counters["agents"] = e.navigation().agentCount();
}
BENCHMARK(BM_StoreCustomersNormal)->Unit(benchmark::kMicrosecond);

void BM_StoreCustomersStress(benchmark::State& state) {
  Engine e;
  load(e);
  // Every area open: all shelves and both dressing rooms, then every shelf full.
  for (const char* area : {"Area Dress Pant", "Area Jacket Blush", "Area Lipstick", "DressingRoom 2"})
    if (GameObject* o = e.findPath(area)) o->setActive(true);
  for (int i = 0; i < 60; ++i) e.frame(kDt);  // the walkable mesh takes the new obstacles in
  stockShelves(e);
  Walkers w;
  w.collectPlaces(e);
  w.spawn(e, 200, false);
  w.spawn(e, 10, true);
  for (int i = 0; i < 300; ++i) {
    w.retarget();
    e.frame(kDt);
  }
  size_t frames = 0, allocs = 0;

  for (auto _ : state) {
    const size_t before = bench::allocations();
    w.retarget();
    e.frame(kDt);
    allocs += bench::allocations() - before;
    ++frames;
  }
  int walking = 0;
  for (NavAgent* a : w.agents) walking += a->velocity().lengthSq() > 0.01f;
  // Quality of the walk, untimed: arrivals a second and agents running into each other.
  w.arrivals = 0;
  size_t overlaps = 0;
  constexpr int kQualityFrames = 1200;
  for (int i = 0; i < kQualityFrames; ++i) {
    w.retarget();
    e.frame(kDt);
    if (i % 10 == 0) overlaps += w.overlaps();
  }
  state.counters["arrivals_per_s"] = static_cast<double>(w.arrivals) / (kQualityFrames * kDt);
  state.counters["overlaps"] = static_cast<double>(overlaps) / (kQualityFrames / 10);
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
  state.counters["agents"] = e.navigation().agentCount();
  state.counters["walking"] = walking;
}
BENCHMARK(BM_StoreCustomersStress)->Unit(benchmark::kMicrosecond);

/// Every buy point bought, both helper stations open and hired: the store at its largest.
void openEverything(Engine& e) {
  for (const auto& p : st::kBuyPoints) e.prefs().setString(keys::numbered(p.srNo, keys::Unlocked), "True");
  for (const auto& h : st::kHelperStationLayouts) e.prefs().setString(keys::numbered(h.srNo, keys::Helper), "");
}

// The store's own customers, `state.range(0)` of them, and ten helpers (the two stations'
// own and four more hired at each), the avatar serving at the desk. Customers beyond the
// shelves' spots wait by the door and look again every second, as the game has them do.
void BM_StoreOwnCrowd(benchmark::State& state) {
  Engine e;
  e.log.toStderr = false;
  openEverything(e);
  e.loadSceneNow(velto::game::scenes::StoreName);
  GameObject* avatar = e.findPath("Player");
  for (int i = 0; i < 540; ++i) {  // the start's customers are in; the stations' helpers are back (8 s)
    avatar->setPosition(st::kCashierSpot);
    e.frame(kDt);
  }
  for (HelperSpawner* station : e.live<HelperSpawner>())  // their windows are hidden
    for (int i = 0; i < 4; ++i) station->BuyHelper();
  CustomerSpawner* spawner = e.findOne<CustomerSpawner>();
  const size_t crowd = static_cast<size_t>(state.range(0));
  while (e.findAll<Customer>().size() < crowd) {
    spawner->SpawnCustomer();
    avatar->setPosition(st::kCashierSpot);
    e.frame(kDt);
  }
  for (int i = 0; i < 600; ++i) {  // ten seconds: shopping, queueing and waiting settle in
    avatar->setPosition(st::kCashierSpot);
    e.frame(kDt);
  }
  const size_t objectsBefore = e.objects().size();
  size_t frames = 0, allocs = 0;
  for (auto _ : state) {
    avatar->setPosition(st::kCashierSpot);
    const size_t before = bench::allocations();
    e.frame(kDt);
    allocs += bench::allocations() - before;
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
  state.counters["customers"] = static_cast<double>(e.findAll<Customer>().size());
  state.counters["helpers"] = static_cast<double>(e.findAll<Helper>().size());
  // Goods pile up at production points and in carriers' hands while this runs: the objects
  // the timed frames added, whose first blocks are allocations of their own.
  state.counters["objects_added"] = static_cast<double>(e.objects().size()) - static_cast<double>(objectsBefore);
  state.counters["agents"] = e.navigation().agentCount();
}
BENCHMARK(BM_StoreOwnCrowd)->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace
