// The store with both helper stations hired and their helpers at work (walking their agents,
// waiting at slots, stocking shelves), customers shopping and the avatar serving at the desk.
#include <benchmark/benchmark.h>

#include "bench/alloc_counter.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "game/shell/GameFacts.h"
#include "scenes/store_values.h"

using namespace velto;

namespace {

constexpr double kDt = 1.0 / 60.0;

void BM_StoreFrameTwoHelpers(benchmark::State& state) {
  Engine e;
  e.log.toStderr = false;
  // Both stations open and hired: their helpers come back 8 s into the visit.
  for (int n : {1, 3, 4, 5, 6}) e.prefs().setString(game::keys::numbered(n, game::keys::Unlocked), "True");
  for (const auto& st : scenes::store::kHelperStationLayouts) e.prefs().setString(game::keys::numbered(st.srNo, game::keys::Helper), "");
  e.loadSceneNow(game::scenes::StoreName);
  GameObject* avatar = e.findPath("Player");
  for (int i = 0; i < 60 * 60; ++i) {  // a minute: helpers and customers settle into their rounds
    avatar->setPosition(scenes::store::kCashierSpot);
    e.frame(kDt);
  }
  size_t frames = 0, allocs = 0;
  for (auto _ : state) {
    const size_t before = bench::allocations();
    e.frame(kDt);
    allocs += bench::allocations() - before;
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
  state.counters["objects"] = static_cast<double>(e.objects().size());
}
BENCHMARK(BM_StoreFrameTwoHelpers);

}  // namespace
