// The app shell's screens per frame: the main menu at rest (coin label, video watch,
// connectivity watcher, sound manager) and the splash while its consent panel waits.
#include <benchmark/benchmark.h>

#include "bench/alloc_counter.h"
#include "engine/engine.h"
#include "engine/log.h"

using namespace velto;

namespace {

constexpr double kDt = 1.0 / 60.0;

void shellFrame(benchmark::State& state, const char* scene) {
  Engine e;
  e.log.toStderr = false;
  e.loadSceneNow(scene);
  for (int i = 0; i < 180; ++i) e.frame(kDt);  // past the SDK start-up, the first load and the consent form
  bench::timeFrames(state, e, kDt);
  state.counters["objects"] = static_cast<double>(e.objects().size());
}

void BM_MainMenuFrame(benchmark::State& state) { shellFrame(state, "MainMenu"); }
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMicrosecond);

void BM_SplashConsentPanelFrame(benchmark::State& state) { shellFrame(state, "Splash"); }
BENCHMARK(BM_SplashConsentPanelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
