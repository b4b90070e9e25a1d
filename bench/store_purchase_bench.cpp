// Paying at a buy point with the save on a real file: each frame of the purchase commits one
// 5-coin step (price and coins together). The save lives in a directory on the disk (the
// working directory, or VELTO_BENCH_SAVE_DIR), never in memory, so the commits meet the file
// system as a player's do. Reported: the mean frame (the benchmark's time), the worst frame
// of the whole run in milliseconds (the goal is under 16), steps paid and allocations per
// frame. The point's price is set high enough that it never opens during the run, and the
// run is long enough for the write-ahead log to be folded in several times.
//
// A collection of a desk with two hours of notes on it, also on a file, is timed beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "bench/alloc_counter.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/widgets.h"
#include "game/shell/GameFacts.h"
#include "game/store/BuyPoint.h"
#include "game/goods/MoneyStack.h"

using namespace velto;
namespace fs = std::filesystem;

namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr int kPoint = 6;  // the last point: over 100 coins, so it steps every frame

/// A fresh save file on the disk, removed with its side files when done.
struct SaveOnDisk {
  fs::path dir;
  SaveOnDisk() {
    const char* d = std::getenv("VELTO_BENCH_SAVE_DIR");
    dir = fs::path(d && *d ? d : ".") / ("velto-bench-save-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  ~SaveOnDisk() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string file() const { return (dir / "progress.db").string(); }
};

void load(Engine& e) {
  e.log.toStderr = false;
  e.loadSceneNow(game::scenes::StoreName);
  if (GameObject* play = e.findPath("StartCanvas/StartPanel/Card/PlayButton")) play->get<Button>()->click();
  for (int i = 0; i < 60; ++i) e.frame(kDt);
}

double millis(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_StorePurchaseOnFile(benchmark::State& state) {
  SaveOnDisk save;
  EngineConfig cfg;
  cfg.savePath = save.file();
  Engine e(cfg);
  for (int n = 1; n < kPoint; ++n) e.prefs().setString(game::keys::numbered(n, game::keys::Unlocked), "True");
  e.prefs().setInt(game::keys::numbered(kPoint, game::keys::PurchaseAmount), 500'000'000);
  e.prefs().setInt(game::keys::Money, 1'000'000'000);
  load(e);
  game::BuyPoint* point = nullptr;
  for (game::BuyPoint* p : e.findAll<game::BuyPoint>())
    if (p->srNo == kPoint) point = p;
  if (!point) {
    state.SkipWithError("the buy point is not in the scene");
    return;
  }
  e.findPath("Player")->setPosition(point->gameObject().position());
  for (int i = 0; i < 10; ++i) e.frame(kDt);  // on the point, paying
  const int startPrice = point->purchaseAmount;
  double worst = 0;
  size_t frames = 0;
  const size_t allocsBefore = bench::allocations();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    e.frame(kDt);
    worst = std::max(worst, millis(std::chrono::steady_clock::now() - t0));
    ++frames;
  }
  state.counters["worst_frame_ms"] = worst;
  state.counters["steps_per_frame"] =
      static_cast<double>(startPrice - point->purchaseAmount) / game::BuyPoint::kStep / static_cast<double>(frames);
  state.counters["allocs_per_frame"] =
      static_cast<double>(bench::allocations() - allocsBefore) / static_cast<double>(frames);
}
BENCHMARK(BM_StorePurchaseOnFile)->Iterations(6000)->Unit(benchmark::kMicrosecond);

// The frame in which the avatar walks into 4,200 notes (two hours of an uncollected desk).
void BM_StoreCollectTwoHoursOfNotesOnFile(benchmark::State& state) {
  SaveOnDisk save;
  EngineConfig cfg;
  cfg.savePath = save.file();
  Engine e(cfg);
  load(e);
  auto* stack = e.findPath("BillingDesk/MoneyStack")->get<game::MoneyStack>();
  GameObject* avatar = e.findPath("Player");
  const Vec3 away = avatar->position();
  double worst = 0;
  for (auto _ : state) {
    state.PauseTiming();
    avatar->setPosition(away);
    for (int i = 0; i < 30; ++i) e.frame(kDt);
    for (int i = 0; i < 4200; ++i) {
      GameObject* n = e.create("Note");
      n->setPosition(stack->TakeNextNotePosition());
      stack->NoteLanded(n);
    }
    e.frame(kDt);  // the notes beyond the pile go
    avatar->setPosition(stack->gameObject().position());
    state.ResumeTiming();
    // The frames until the collection has begun (the physics step that meets the stack).
    while (stack->NoteCount() > 0) {
      const auto t0 = std::chrono::steady_clock::now();
      e.frame(kDt);
      worst = std::max(worst, millis(std::chrono::steady_clock::now() - t0));
    }
  }
  state.counters["worst_frame_ms"] = worst;
}
BENCHMARK(BM_StoreCollectTwoHoursOfNotesOnFile)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
