// The store late in a session: every area open, both helpers at work, customers shopping and
// the avatar serving at the desk and collecting its money now and then, measured after one
// and after thirty simulated minutes. A frame late in the session costs what an early one
// does: goods stay bounded and nobody jams (tools/store_soak.py checks the same over an hour).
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
namespace st = scenes::store;

// One simulated second of the avatar's round: at the desk, and every 20 s a step into the
// desk's money stack.
void playSecond(Engine& e, GameObject* avatar, int second) {
  const bool collect = second % 20 == 0;
  avatar->setPosition(collect ? st::kDeskMoneyPosition : st::kCashierSpot);
  for (int i = 0; i < 60; ++i) e.frame(kDt);
}

void BM_StoreSessionFrame(benchmark::State& state) {
  Engine e;
  e.log.toStderr = false;
  for (int n : {1, 3, 4, 5, 6}) e.prefs().setString(game::keys::numbered(n, game::keys::Unlocked), "True");
  for (const auto& s : st::kHelperStationLayouts) e.prefs().setString(game::keys::numbered(s.srNo, game::keys::Helper), "");
  e.loadSceneNow(game::scenes::StoreName);
  GameObject* avatar = e.findPath("Player");
  const int minutes = static_cast<int>(state.range(0));
  for (int s = 1; s <= minutes * 60; ++s) playSecond(e, avatar, s);
  avatar->setPosition(st::kCashierSpot);
  size_t frames = 0;
  const size_t before = bench::allocations();
  for (auto _ : state) {
    e.frame(kDt);
    // The round goes on while timed, so a long run does not leave the money stack to grow.
    if (++frames % 1200 == 0) {
      state.PauseTiming();
      playSecond(e, avatar, 20);
      avatar->setPosition(st::kCashierSpot);
      state.ResumeTiming();
    }
  }
  state.counters["allocs_per_frame"] = static_cast<double>(bench::allocations() - before) / static_cast<double>(frames);
  size_t goods = 0;
  for (Component* c : e.components())
    if (c && c->classInfo().name == std::string_view("Item")) ++goods;
  state.counters["goods"] = static_cast<double>(goods);
  state.counters["objects"] = static_cast<double>(e.objects().size());
}
BENCHMARK(BM_StoreSessionFrame)->ArgName("minutes")->Arg(1)->Arg(30)->Unit(benchmark::kMicrosecond);

}  // namespace
