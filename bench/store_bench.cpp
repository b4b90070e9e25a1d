// The store scene per frame at its normal size: every production point stocked, the avatar
// standing, and the avatar walking circles with the joystick held (movement, camera, the
// pile's contacts and the stocking checks every physics step); and the state check a replay
// makes every second of it (every object's digest, as the replay key's ring and --record do).
#include <benchmark/benchmark.h>

#include <cmath>

#include "app/replay.h"
#include "bench/alloc_counter.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/widgets.h"
#include "game/shell/GameFacts.h"

using namespace velto;

namespace {

constexpr double kDt = 1.0 / 60.0;

void load(Engine& e) {
  e.log.toStderr = false;
  e.loadSceneNow(game::scenes::StoreName);
  // Past the start panel, which keeps touches from the joystick.
  if (GameObject* play = e.findPath("StartCanvas/StartPanel/Card/PlayButton")) play->get<Button>()->click();
  for (int i = 0; i < 120; ++i) e.frame(kDt);  // the first refills land; lists reach their size
}

void BM_StoreFrameStanding(benchmark::State& state) {
  Engine e;
  load(e);
  bench::timeFrames(state, e, kDt);
  state.counters["objects"] = static_cast<double>(e.objects().size());
}
BENCHMARK(BM_StoreFrameStanding);

void BM_StoreFrameWalking(benchmark::State& state) {
  Engine e;
  load(e);
  if (GameObject* a = e.findPath("Player")) a->setPosition({0, 0, -6});
  e.input.queuePointer(Input::PointerAction::Down, 270, 300);
  e.frame(kDt);
  size_t frames = 0, allocs = 0;
  for (auto _ : state) {
    // The finger circles the base once every two seconds: the avatar walks a loop.
    const double t = static_cast<double>(frames) * kDt * 3.14159265;
    e.input.queuePointer(Input::PointerAction::Move, 270 + 60 * static_cast<float>(std::cos(t)),
                         300 + 60 * static_cast<float>(std::sin(t)));
    const size_t before = bench::allocations();
    e.frame(kDt);
    allocs += bench::allocations() - before;
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
}
BENCHMARK(BM_StoreFrameWalking);

// One state check of the standing store: the digest of every object (name, tag, transform,
// every registered field), as the recorder and the replayer make it once a second.
void BM_StoreStateDigest(benchmark::State& state) {
  Engine e;
  load(e);
  SceneDigest d;
  digestScene(e, d);  // the list reaches its size
  size_t checks = 0, allocs = 0;
  for (auto _ : state) {
    const size_t before = bench::allocations();
    digestScene(e, d);
    allocs += bench::allocations() - before;
    benchmark::DoNotOptimize(d.hash);
    ++checks;
  }
  state.counters["allocs_per_check"] = static_cast<double>(allocs) / static_cast<double>(checks);
  state.counters["objects"] = static_cast<double>(d.objects.size());
}
BENCHMARK(BM_StoreStateDigest)->Unit(benchmark::kMicrosecond);

// The automation interface's `hash` of the same store.
void BM_StoreStateHash(benchmark::State& state) {
  Engine e;
  load(e);
  size_t checks = 0, allocs = 0;
  for (auto _ : state) {
    const size_t before = bench::allocations();
    benchmark::DoNotOptimize(e.stateHash());
    allocs += bench::allocations() - before;
    ++checks;
  }
  state.counters["allocs_per_check"] = static_cast<double>(allocs) / static_cast<double>(checks);
}
BENCHMARK(BM_StoreStateHash)->Unit(benchmark::kMicrosecond);

}  // namespace
