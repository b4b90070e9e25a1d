// The hexa scene per frame at its normal size and under load (every cell occupied, at rest
// and while full passes run), and the cost of one whole resolution from a drop to a settled
// board.
#include <benchmark/benchmark.h>

#include "bench/alloc_counter.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/hexa_board/StackDragController.h"
#include "game/hexa_board/TileStack.h"
#include "game/hexa_board/BoardResolver.h"
#include "game/hexa_level/HexaLevelManager.h"
#include "game/shell/GameFacts.h"
#include "scenes/hexa_game.h"
#include "scenes/hexa_game_ui.h"

using namespace velto;
using namespace velto::game;
namespace hexa = velto::scenes::hexa;

namespace {

constexpr double kDt = 1.0 / 60.0;
hexa::Board gBoard;

void buildBenchScene(Engine& e) {
  hexa::BoardOptions o;
  o.prePlacedGroups.clear();
  gBoard = hexa::buildBoard(e, o);
  velto::scenes::buildHexaUi(e, *gBoard.manager);
}
const SceneRegistrar benchScene{{"HexaBench", 91, &buildBenchScene}};

void load(Engine& e) {
  e.log.toStderr = false;
  e.loadSceneNow("HexaBench");
  e.frame(kDt);
  gBoard.manager->Startgame = true;
}

/// Places a freshly filled stack (2 to maxTiles random tiles) on every free cell.
void fillFreeCells(Engine& e) {
  std::vector<std::pair<Ref<GameObject>, GameObject*>> made;
  for (GameObject* c : gBoard.cells)
    if (c->tag == "GroundTile")
      made.push_back({e.instantiate(*gBoard.stackTemplate, c->position() + Vec3{0, 0.25f, 0}, Quat::identity()), c});
  e.frame(kDt);  // each copy fills itself on its first frame
  for (auto& [s, c] : made) {
    if (!s) continue;
    auto* h = s->get<TileStack>();
    h->setEnabled(true);
    h->groundTile = c;
    s->setLayer(15);
    c->tag = "Untagged";
  }
}

/// Takes every placed stack off the board and frees its cell.
void clearBoard(Engine& e) {
  for (auto* h : e.findAll<TileStack>()) {
    if (!h->enabled()) continue;
    if (GameObject* c = h->groundTile.get()) c->tag = "GroundTile";
    h->setEnabled(false);
    e.destroy(h->owner());
  }
  e.frame(kDt);
}

/// The board is resolving: a drop is being handed over, a pass is requested, or the offered
/// stacks are still waiting for their controllers (handed out when the board is stable).
bool busy(Engine& e) {
  bool draggable = false;
  for (auto* c : e.findAll<StackDragController>()) {
    if (e.isInvoking(c, "Oru_InvokeCallTilesHolder")) return true;
    draggable |= !c->gameObject().get<TileStack>()->enabled();
  }
  return gBoard.checker->runCheckAllTilesHol || !draggable;
}

/// What a drop does to the other stacks: no controllers until the board settles.
void takeControllers(Engine& e) {
  for (auto* c : e.findAll<StackDragController>()) e.destroy(c);
}

/// A full board resolving: random stacks on every cell, full passes pouring and clearing
/// until it settles, then a fresh board. Reports the frame's cost and allocations.
void BM_HexaFullBoardFrameDuringPass(benchmark::State& state) {
  Engine e(EngineConfig{.seed = 11});
  load(e);
  for (int i = 0; i < 30; ++i) e.frame(kDt);
  fillFreeCells(e);
  for (int i = 0; i < 120; ++i) e.frame(kDt);  // warm-up: lists reach their steady size
  size_t frames = 0, refills = 0, allocs = 0;
  for (auto _ : state) {
    if (!busy(e)) {
      // Settled: a new random board on every cell, so that the passes always have work.
      state.PauseTiming();
      clearBoard(e);
      fillFreeCells(e);
      takeControllers(e);
      e.frame(kDt);
      gBoard.checker->runCheckAllTilesHol = true;
      ++refills;
      state.ResumeTiming();
    }
    size_t before = bench::allocations();
    e.frame(kDt);
    allocs += bench::allocations() - before;
    ++frames;
  }
  size_t tiles = 0, stacks = 0;
  for (auto* h : e.findAll<TileStack>()) {
    tiles += h->tiles.size();
    stacks += h->enabled();
  }
  state.counters["placed_stacks"] = static_cast<double>(stacks);
  state.counters["tiles"] = static_cast<double>(tiles);
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0;
  state.counters["boards"] = static_cast<double>(refills);
}
BENCHMARK(BM_HexaFullBoardFrameDuringPass)->Unit(benchmark::kMicrosecond);

/// The real "Hexa_Game" scene at its normal size: a fresh level (pre-placed stacks, the
/// offer row, the interface) waiting for the player's next drop.
void BM_HexaSceneFrameFreshLevel(benchmark::State& state) {
  Engine e(EngineConfig{.seed = 11});
  e.log.toStderr = false;
  e.loadSceneNow(game::scenes::HexaGameName);
  for (int i = 0; i < 240; ++i) e.frame(kDt);  // pre-placement done, board settled
  bench::timeFrames(state, e, kDt);
  state.counters["objects"] = static_cast<double>(e.objects().size());
}
BENCHMARK(BM_HexaSceneFrameFreshLevel)->Unit(benchmark::kMicrosecond);

/// The same full board at rest: every stack refreshes its neighbours, every tile its look.
void BM_HexaFullBoardFrameAtRest(benchmark::State& state) {
  Engine e(EngineConfig{.seed = 11});
  load(e);
  for (int i = 0; i < 30; ++i) e.frame(kDt);
  fillFreeCells(e);
  takeControllers(e);
  for (int i = 0; i < 600 && busy(e); ++i) e.frame(kDt);  // let the board settle
  for (int i = 0; i < 200; ++i) e.frame(kDt);
  bench::timeFrames(state, e, kDt);
}
BENCHMARK(BM_HexaFullBoardFrameAtRest)->Unit(benchmark::kMicrosecond);

/// A drop in the middle of a full board whose six neighbours each pour a run of three onto
/// it; the 20-tile run is cleared and the board settles.
void BM_HexaOneResolution(benchmark::State& state) {
  Engine e(EngineConfig{.seed = 5});
  double simFrames = 0, simSeconds = 0, lastCheck = 0;
  int runs = 0, checks = 0, clears = 0;
  for (auto _ : state) {
    state.PauseTiming();
    load(e);
    const hexa::Axial ring[] = {{1, 0}, {1, -1}, {0, -1}, {-1, 0}, {-1, 1}, {0, 1}};
    std::vector<Ref<GameObject>> ringStacks;
    for (auto a : ring)
      ringStacks.push_back(e.instantiate(*gBoard.stackTemplate, gBoard.cell(a.q, a.r)->position(), Quat::identity()));
    GameObject* center = gBoard.cell(0, 0);
    center->tag = "Busy";  // kept free for the drop, not filled
    for (auto a : ring) gBoard.cell(a.q, a.r)->tag = "Busy";
    fillFreeCells(e);
    for (size_t i = 0; i < ringStacks.size(); ++i) {
      auto* h = ringStacks[i]->get<TileStack>();
      for (auto& t : h->tiles) e.destroy(t.get());
      h->tiles.clear();
      h->yIncVal = 0;
      h->spawnPoint->setLocalPosition({});
      for (int k = 0; k < 4; ++k) {
        int color = k == 0 ? static_cast<int>(i % 4) + 2 : 1;  // bottoms 2..5, runs of 1
        GameObject* t = e.instantiate(*gBoard.tileTemplates[static_cast<size_t>(color)], h->spawnPoint->position(),
                                      Quat::identity(), h->owner());
        h->tiles.push_back(t->get<HexTile>());
        h->Oru_IncreaseYSpawnPointYPos();
      }
      GameObject* c = gBoard.cell(ring[i].q, ring[i].r);
      ringStacks[i]->setPosition(c->position() + Vec3{0, 0.25f, 0});
      h->setEnabled(true);
      h->groundTile = c;
      ringStacks[i]->setLayer(15);
      c->tag = "Untagged";
    }
    center->tag = "GroundTile";
    GameObject* dropped = e.instantiate(*gBoard.stackTemplate, {0, 0.25f, -5.4f}, Quat::identity());
    auto* dh = dropped->get<TileStack>();
    dh->tilesPrefabs = {gBoard.tileTemplates[1]};
    dh->maxTiles = 2;
    for (int i = 0; i < 30; ++i) e.frame(kDt);  // the offered set has its controllers
    auto* ctl = dropped->add<StackDragController>();
    e.frame(kDt);
    ctl->isMouseDown = true;
    ctl->targetPos = center;
    state.ResumeTiming();

    e.log.keep = true;
    e.log.entries.clear();
    ctl->onPointerUp();
    const double t0 = e.time.time;
    int n = 0;
    do {
      e.frame(kDt);
      ++n;
    } while (busy(e) && n < 6000);
    simFrames += n;
    simSeconds += e.time.time - t0;
    ++runs;
    checks += e.log.count("Finished processing all objects");
    clears += e.log.count("SameColor");
    for (auto& en : e.log.entries)
      if (en.text == "Finished processing all objects") lastCheck = en.time - t0;
    e.log.keep = false;
  }
  state.counters["sim_frames"] = runs ? simFrames / runs : 0;
  state.counters["sim_seconds"] = runs ? simSeconds / runs : 0;
  // The checker's part: checks and passes, clears, and when the last pass ended.
  state.counters["checks_and_passes"] = runs ? static_cast<double>(checks) / runs : 0;
  state.counters["clears"] = runs ? static_cast<double>(clears) / runs : 0;
  state.counters["settled_at_s"] = lastCheck;
}
BENCHMARK(BM_HexaOneResolution)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
