// Navigation cost on a store-sized mesh (40 x 30 units, twenty shelves in four rows):
// one frame with 200 agents walking between random points, and one obstacle update
// (a shelf hidden or shown: its tiles rebuilt and swapped in). Reports allocations per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/alloc_counter.h"
#include "engine/engine.h"
#include "engine/navigation.h"
#include "engine/random.h"
#include "engine/scene.h"

using namespace velto;

namespace {

constexpr double kDt = 1.0 / 60.0;

void buildStore(Engine& e) {
  auto* floor = e.create("Floor");
  floor->setPosition({0, -0.05f, 0});
  floor->add<NavFloor>()->size = {40, 0.1f, 30};
  for (int row = 0; row < 4; ++row)
    for (int i = 0; i < 5; ++i) {
      auto* s = e.create("Shelf");
      s->setPosition({-14.0f + i * 7.0f, 0.9f, -9.0f + row * 6.0f});
      s->add<NavObstacle>()->size = {4, 1.8f, 1};
    }
}

const SceneRegistrar kStore{{"NavBenchStore", 960, &buildStore}};

Vec3 randomPoint(Engine& e) { return {e.random.range(-19.0f, 19.0f), 0, e.random.range(-14.0f, 14.0f)}; }

struct Store {
  Engine e{EngineConfig{.seed = 3}};
  std::vector<NavAgent*> agents;
  explicit Store(int n) {
    // Knobs for comparing tile sizes and budgets: NAV_TILE=48 NAV_PER_FRAME=1 ./velto_bench
    if (const char* t = std::getenv("NAV_TILE")) e.navigation().tileCells = std::atoi(t);
    if (const char* t = std::getenv("NAV_PER_FRAME")) e.navigation().tilesPerFrame = std::atoi(t);
    e.loadSceneNow("NavBenchStore");
    for (int i = 0; i < n; ++i) {
      auto* o = e.create("Customer");
      o->setPosition(randomPoint(e));
      auto* a = o->add<NavAgent>();
      a->radius = 0.4f;
      a->stoppingDistance = 0.3f;
      agents.push_back(a);
    }
  }
  void frame() {
    for (auto* a : agents)
      if (!a->pathPending() && a->remainingDistance() <= a->stoppingDistance) a->setDestination(randomPoint(e));
    e.frame(kDt);
  }
};

void BM_Navigation200Agents(benchmark::State& state) {
  Store s(static_cast<int>(state.range(0)));
  for (int i = 0; i < 120; ++i) s.frame();  // everyone under way
  size_t allocs = 0;
  for (auto _ : state) {
    size_t before = bench::allocations();
    s.frame();
    allocs += bench::allocations() - before;
  }
  state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(allocs) / state.iterations());
  state.counters["agents"] = static_cast<double>(s.e.navigation().agentCount());
}
BENCHMARK(BM_Navigation200Agents)->Arg(200)->Unit(benchmark::kMicrosecond);

// A shelf hidden or shown: every tile it touches rebuilt and swapped in (all frames of it).
void BM_NavigationObstacleUpdate(benchmark::State& state) {
  Store s(0);
  GameObject* shelf = s.e.findAll<NavObstacle>()[7]->owner();
  bool shown = true;
  int tiles = 0;
  for (auto _ : state) {
    shown = !shown;
    shelf->setActive(shown);
    tiles += s.e.navigation().pendingTiles();
    while (s.e.navigation().pendingTiles() > 0) s.e.navigation().update(static_cast<float>(kDt));
  }
  state.counters["tiles"] = benchmark::Counter(static_cast<double>(tiles) / state.iterations());
  state.counters["meshTiles"] = s.e.navigation().tileCount();
}
BENCHMARK(BM_NavigationObstacleUpdate)->Unit(benchmark::kMicrosecond);

// The whole store mesh at scene start.
void BM_NavigationSceneBuild(benchmark::State& state) {
  Store s(0);
  for (auto _ : state) s.e.navigation().sceneStarted();
}
BENCHMARK(BM_NavigationSceneBuild)->Unit(benchmark::kMillisecond);

}  // namespace
