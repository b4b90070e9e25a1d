// The store opening up: the frames that follow an area being shown (its shelves join the
// walkable mesh, the taped floor leaves it) until every touched tile is swapped in.
#include <benchmark/benchmark.h>

#include "bench/alloc_counter.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "game/shell/GameFacts.h"
#include "engine/navigation.h"
#include "scenes/build_indices.h"

using namespace velto;

namespace {

constexpr double kDt = 1.0 / 60.0;

void BM_StoreAreaShownAndHidden(benchmark::State& state) {
  Engine e;
  e.log.toStderr = false;
  e.loadSceneNow(game::scenes::StoreName);
  for (int i = 0; i < 120; ++i) e.frame(kDt);
  GameObject* area = e.findPath("Area Dress Pant");
  GameObject* tape = e.findPath("BuyPoints/BuyPoint 1/ClosedFloor");
  size_t toggles = 0, frames = 0;
  for (auto _ : state) {
    const bool show = !area->activeSelf();
    area->setActive(show);
    tape->setActive(!show);
    do {
      e.frame(kDt);
      ++frames;
    } while (e.navigation().pendingTiles() > 0);
    ++toggles;
  }
  state.counters["frames_per_change"] = static_cast<double>(frames) / static_cast<double>(toggles);
}
BENCHMARK(BM_StoreAreaShownAndHidden)->Unit(benchmark::kMillisecond);

}  // namespace
