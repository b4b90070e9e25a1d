// The hexa board: stacks, transfers, the clear rule, drag and drop, the board checker and
// both spawners, driven through the engine with real contacts on a small board.
#include <gtest/gtest.h>

#include "engine/audio.h"
#include "engine/class_builder.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/rendering.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/tween.h"
#include "tests/script_driver.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/automation.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "game/hexa_board/LandingGuide.h"
#include "game/hexa_board/PreplacedStackSpawner.h"
#include "game/hexa_board/HexTile.h"
#include "game/hexa_board/StackDragController.h"
#include "game/hexa_board/TileStack.h"
#include "game/hexa_board/BoardResolver.h"
#include "game/hexa_board/StackOfferSpawner.h"
#include "game/hexa_level/HexaLevelManager.h"
#include "game/shell/HexaAudioManager.h"
#include "scenes/hexa_game.h"

using namespace velto;
using namespace velto::game;
namespace hexa = velto::scenes::hexa;

namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr float kStep = 0.45f;

hexa::BoardOptions gOptions;  // read by the fixture scene's builder
hexa::Board gBoard;           // what it built

void buildFixtureScene(Engine& e) {
  gBoard = hexa::buildBoard(e, gOptions);
  GameObject* audio = e.create("Hexa_AudioManager");
  auto* src = audio->add<AudioSource>();
  auto* am = audio->add<HexaAudioManager>();
  for (const char* n : {"Click", "Retry", "TilePlace", "TileDestroy"}) am->audioClips.push_back({n});
  am->audioSource = src;
}
const SceneRegistrar fixtureScene{{"HexaBoardFixture", 90, &buildFixtureScene}};

struct Board : ::testing::Test {
  Engine e;
  std::vector<Json> events;
  HexaLevelManager* manager = nullptr;
  BoardResolver* checker = nullptr;

  Board() {
    e.log.toStderr = false;
    e.addEventListener([this](const Json& j) { events.push_back(j); });
  }

  /// A radius-2 board (19 cells) without spawners unless asked.
  void load(hexa::BoardOptions o = small()) {
    gOptions = std::move(o);
    ASSERT_TRUE(e.loadSceneNow("HexaBoardFixture"));
    manager = gBoard.manager;
    checker = gBoard.checker;
    frames(1);
    manager->Startgame = true;
  }
  static hexa::BoardOptions small() {
    hexa::BoardOptions o;
    o.radius = 2;
    o.offerSpawner = false;
    o.prePlacedGroups.clear();
    return o;
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) e.frame(kDt);
  }
  void seconds(double s) { frames(static_cast<int>(std::lround(s / kDt))); }

  GameObject* cell(int q, int r) { return e.findPath("Board/" + hexa::cellName(q, r)); }

  /// Stacks with given colours (bottom to top), placed on `cells` (nullptr: offered at
  /// `offerAt`). One frame passes so that every copy has run its first frame.
  std::vector<TileStack*> stacks(std::vector<std::pair<GameObject*, std::vector<int>>> layout,
                                       Vec3 offerAt = {0, 0.25f, -5.4f}) {
    std::vector<Ref<GameObject>> made;
    for (auto& [c, colors] : layout) {
      Vec3 at = c ? c->position() + Vec3{0, 0.25f, 0} : offerAt;
      GameObject* s = e.instantiate(*gBoard.stackTemplate, at, Quat::identity());
      s->get<TileStack>()->tilesPrefabs.clear();  // no random fill: the test fills it
      made.push_back(s);
      offerAt.x += 1.8f;
    }
    frames(1);
    std::vector<TileStack*> out;
    for (size_t i = 0; i < made.size(); ++i) {
      auto* h = made[i]->get<TileStack>();
      for (int color : layout[i].second) addTile(*h, color);
      if (GameObject* c = layout[i].first) {
        h->setEnabled(true);
        h->groundTile = c;
        made[i]->setLayer(15);
        c->tag = "Untagged";
      }
      out.push_back(h);
    }
    frames(1);  // neighbour lists
    return out;
  }
  void addTile(TileStack& h, int color) {
    GameObject* t = e.instantiate(*gBoard.tileTemplates[static_cast<size_t>(color)],
                                  h.spawnPoint->position(), Quat::identity(), h.owner());
    h.tiles.push_back(t->get<HexTile>());
    h.Oru_IncreaseYSpawnPointYPos();
  }
  static std::vector<int> colors(const TileStack& h) {
    std::vector<int> v;
    for (auto& t : h.tiles) v.push_back(t->colorId);
    return v;
  }

  std::vector<double> soundTimes(const std::string& name) const {
    std::vector<double> v;
    for (auto& j : events)
      if (j.value("event", "") == "sound" && j.value("name", "") == name) v.push_back(j["time"].get<double>());
    return v;
  }
  int eventCount(const std::string& kind) const {
    int n = 0;
    for (auto& j : events) n += j.value("event", "") == kind;
    return n;
  }
  /// Runs one frame; true when a full pass the checker had been asked for began in it.
  bool frameBeginsRequestedPass() {
    const bool asked = checker->runCheckAllTilesHol;
    frames(1);
    return asked && !checker->runCheckAllTilesHol;
  }
  /// True while a drop is being handed over, a check, pass or transfer runs, or tiles move.
  bool busy() const {
    for (auto* c : e.findAll<StackDragController>())
      if (e.isInvoking(c, "Oru_InvokeCallTilesHolder")) return true;
    return checker->runCheckAllTilesHol || e.routineCount() > 0 || e.tweens.activeCount() > 0;
  }
  /// Runs frames until the board is idle; returns the seconds it took.
  double settle(double maxSeconds = 30) {
    double t0 = e.time.time;
    for (int i = 0; i < static_cast<int>(maxSeconds / kDt); ++i) {
      frames(1);
      if (!busy()) return e.time.time - t0;
    }
    ADD_FAILURE() << "board did not settle";
    return -1;
  }

  // --- Pointer ---------------------------------------------------------------------------------
  /// The screen pixel whose world point at `depth` lies above `world` (same x and z).
  Vec2 pixelOver(Vec3 world, float depth) {
    Camera* cam = e.mainCamera();
    Vec3 c = cam->gameObject().position(), f = cam->gameObject().forward();
    float y = c.y + (depth - (world.x - c.x) * f.x - (world.z - c.z) * f.z) / f.y;
    Vec3 s = cam->worldToScreen({world.x, y, world.z}, e.screenSize);
    return {s.x, s.y};
  }
  Vec3 screenOf(Vec3 world) { return e.mainCamera()->worldToScreen(world, e.screenSize); }
  void pointer(Input::PointerAction a, Vec2 p) {
    e.input.queuePointer(a, p.x, p.y);
    frames(1);
  }
  /// Presses on `stack`, drags it over the given world points in turn (6 frames each).
  float press(GameObject* stack) {
    Vec3 s = screenOf(stack->position());
    pointer(Input::PointerAction::Down, {s.x, s.y});
    return s.z;
  }
  void dragOver(float depth, Vec3 world, int steps = 6) {
    Vec2 to = pixelOver(world, depth);
    Vec2 from = e.input.pointerPosition();
    for (int i = 1; i <= steps; ++i) {
      float t = static_cast<float>(i) / static_cast<float>(steps);
      pointer(Input::PointerAction::Move, from + (to - from) * t);
    }
    frames(2);  // held still: at least one physics step sees the stack there
  }
  void release() { pointer(Input::PointerAction::Up, e.input.pointerPosition()); }
};

}  // namespace

// --- Stacks -------------------------------------------------------------------------------------

TEST_F(Board, FreshStacksHoldTwoToMaxTilesInAtMostTwoRunsStackedByTheStep) {
  for (int maxTiles : {2, 6, 9}) {
    hexa::BoardOptions o = small();
    o.maxTiles = maxTiles;
    load(o);
    std::vector<Ref<GameObject>> made;
    for (int i = 0; i < 150; ++i) made.push_back(e.instantiate(*gBoard.stackTemplate, {0, 0.25f, -5.4f}, Quat::identity()));
    frames(1);
    std::vector<int> seen(static_cast<size_t>(maxTiles + 1), 0);
    bool sawOneColour = false;
    for (auto& m : made) {
      auto* h = m->get<TileStack>();
      const int n = h->Oru_GetListSize();
      ASSERT_GE(n, 2);
      ASSERT_LE(n, maxTiles);
      seen[static_cast<size_t>(n)]++;
      EXPECT_FALSE(h->enabled()) << "an offered stack does no per-frame work";
      EXPECT_EQ(h->totalTilesCount, n);
      EXPECT_EQ(h->firstColorTilesCount + h->secondColorTilesCount, n);
      EXPECT_GE(h->secondColorTilesCount, 1);
      int runs = 1;
      for (int k = 1; k < n; ++k) runs += h->tiles[k]->colorId != h->tiles[k - 1]->colorId;
      EXPECT_LE(runs, 2);
      sawOneColour |= runs == 1;
      for (int k = 0; k < n; ++k) {
        EXPECT_EQ(h->tiles[k]->gameObject().parent(), m.get());
        EXPECT_NEAR(h->tiles[k]->gameObject().localPosition().y, kStep * k, 1e-4);
      }
      EXPECT_NEAR(h->yIncVal, kStep * n, 1e-4);
      EXPECT_NEAR(h->spawnPoint->localPosition().y, h->yIncVal, 1e-6);
    }
    for (int n = 2; n <= maxTiles; ++n) EXPECT_GT(seen[static_cast<size_t>(n)], 0) << "size " << n << " never drawn";
    EXPECT_TRUE(sawOneColour);
  }
}

TEST_F(Board, TransferMovesTheTopRunTileByTileAndAnEmptiedGiverFreesItsCell) {
  struct Case {
    std::vector<int> giver;
    int giverDownSteps;  // spawn point moves of the giver
    bool emptied;
  };
  const Case cases[] = {{{0, 1, 1, 1}, 3, false}, {{1, 1, 1}, 2, true}};
  for (const Case& c : cases) {
    load();
    events.clear();
    auto s = stacks({{cell(0, 0), {2, 1}}, {cell(1, 0), c.giver}});
    TileStack *receiver = s[0], *giver = s[1];
    Ref<GameObject> giverObj = giver->owner();
    const float giverY0 = giver->yIncVal, receiverY0 = receiver->yIncVal;
    const double t0 = e.time.time;

    Ref<TileStack> g = giver;
    giver->Oru_ThrowTiles(receiver);
    for (int f = 0; f < 30 && soundTimes("Click").size() < 3; ++f) frames(1);
    if (c.emptied) {
      // The frame the last tile leaves: the giver is hidden and its cell free at once.
      EXPECT_FALSE(giverObj->activeSelf());
      EXPECT_EQ(cell(1, 0)->tag, "GroundTile");
    }
    seconds(0.5);
    EXPECT_NEAR(giverY0 - g->yIncVal, c.giverDownSteps * kStep, 1e-4);

    const auto clicks = soundTimes("Click");
    ASSERT_EQ(clicks.size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(clicks[k] - t0, 0.05 * k, 1e-6);
    EXPECT_EQ(colors(*receiver), (std::vector<int>{2, 1, 1, 1, 1}));
    EXPECT_NEAR(receiver->yIncVal - receiverY0, 3 * kStep, 1e-4);
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(receiver->tiles[k]->gameObject().parent(), receiver->owner());
      EXPECT_NEAR(receiver->tiles[k]->gameObject().localPosition().y, kStep * k, 1e-3) << "tile " << k << " landed in its slot";
    }
    if (c.emptied) {
      ASSERT_TRUE(giverObj.get()) << "destroyed 1 s later, not at once";
      EXPECT_FALSE(giverObj->activeSelf());
      EXPECT_EQ(cell(1, 0)->tag, "GroundTile");
      EXPECT_EQ(cell(1, 0)->get<MeshRenderer>()->sharedMaterial, manager->groundMat);
      seconds(0.6);
      EXPECT_FALSE(giverObj.get());
    } else {
      EXPECT_EQ(colors(*giver), std::vector<int>{0});
      EXPECT_EQ(cell(1, 0)->tag, "Untagged");
    }
  }
}

TEST_F(Board, ClearRuleRemovesATopRunOfTenOrMoreOnAStackOfTenOrMore) {
  struct Case {
    const char* name;
    std::vector<int> tiles;
    int runCounted;  // matchedCount after the check: a stack under ten tiles is not walked
    int cleared;
  };
  auto run = [](int n, int color) { return std::vector<int>(static_cast<size_t>(n), color); };
  auto cat = [](std::vector<int> a, const std::vector<int>& b) { a.insert(a.end(), b.begin(), b.end()); return a; };
  const Case cases[] = {
      {"9 of one colour", run(9, 1), 0, 0},
      {"10 of one colour", run(10, 1), 0, 10},
      {"15, top 11 of one colour", cat(run(4, 2), run(11, 1)), 0, 11},
      {"12, top run 9", cat(run(3, 2), run(9, 1)), 9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load();
    events.clear();
    auto s = stacks({{cell(0, 0), c.tiles}});
    Ref<TileStack> h = s[0];
    Ref<GameObject> obj = h->owner();
    const float y0 = h->yIncVal;
    manager->incrementAmount = 0;

    h->Oru_CheckLimitReached();
    EXPECT_EQ(h->Oru_GetListSize(), static_cast<int>(c.tiles.size()) - c.cleared);
    EXPECT_NEAR(y0 - h->yIncVal, c.cleared * kStep, 1e-4);
    EXPECT_EQ(h->isTilesMatched, c.cleared > 0);
    EXPECT_EQ(h->matchedCount, c.runCounted);
    EXPECT_EQ(static_cast<int>(soundTimes("TileDestroy").size()), c.cleared);
    EXPECT_EQ(eventCount("haptic"), c.cleared > 0 ? 1 : 0);
    EXPECT_FLOAT_EQ(manager->incrementAmount, static_cast<float>(c.cleared));
    const bool whole = c.cleared == static_cast<int>(c.tiles.size());
    EXPECT_EQ(cell(0, 0)->tag, whole ? "GroundTile" : "Untagged") << "freed at once only when cleared whole";

    seconds(0.55);  // shrunk tiles are gone
    int children = 0;
    for (auto& ch : obj->children()) children += ch->get<HexTile>() != nullptr;
    EXPECT_EQ(children, h->Oru_GetListSize());
    seconds(0.5);
    EXPECT_EQ(obj.get() == nullptr, whole) << "a fully cleared stack goes 1 s later";
  }
}

// --- Board checker -------------------------------------------------------------------------------

TEST_F(Board, SingleStackCheckTakesNeighboursInListOrder) {
  load();
  // P, then its neighbours in creation order (the order the overlap query returns them).
  auto s = stacks({{cell(0, 0), {0, 1}},
                   {cell(1, 0), {2, 1}},   // matches
                   {cell(0, 1), {3}},      // another colour
                   {cell(-1, 0), {}},      // no tiles: skipped after one frame, no line
                   {cell(0, -1), {4, 1}}});  // matches
  TileStack* p = s[0];
  ASSERT_EQ(p->colliders.size(), 4u);
  events.clear();
  const double t0 = e.time.time;
  checker->Oru_CheckOneTilesHolder(p);
  for (int f = 0; f < 120 && !checker->runCheckAllTilesHol; ++f) frames(1);
  EXPECT_EQ(colors(*s[2]), std::vector<int>{3}) << "another colour gives nothing";
  const auto clicks = soundTimes("Click");
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_NEAR(clicks[0], t0, 1e-9);
  EXPECT_NEAR(clicks[1] - t0, checker->speed + kDt, 1e-6) << "second transfer speed seconds (and the empty stack's frame) later";
  EXPECT_TRUE(checker->runCheckAllTilesHol) << "transfers started: a full pass is requested";
  EXPECT_EQ(checker->matchedTilesCount, 0);
  frames(1);
  EXPECT_FALSE(checker->runCheckAllTilesHol);
  EXPECT_FALSE(checker->tilesHolders.empty()) << "the pass began on the next frame";
  settle();
  EXPECT_EQ(colors(*p), (std::vector<int>{0, 1, 1, 1}));
}

TEST_F(Board, SingleStackCheckWithoutAMatchHandsOutControllersAndTestsForGameOver) {
  load();
  auto s = stacks({{cell(0, 0), {3}}, {cell(1, 0), {1}}, {cell(0, 1), {2}}, {cell(-1, 0), {}}, {nullptr, {4, 4}}});
  checker->Oru_CheckOneTilesHolder(s[0]);
  bool passAsked = false;
  for (int f = 0; f < 600 && busy(); ++f) {
    frames(1);
    passAsked |= checker->runCheckAllTilesHol;
  }
  EXPECT_FALSE(passAsked) << "no full pass follows";
  for (int k = 0; k < 3; ++k) EXPECT_EQ(colors(*s[static_cast<size_t>(k)]).size(), 1u) << "nothing moved: " << k;
  EXPECT_NE(s[4]->gameObject().get<StackDragController>(), nullptr) << "the offered stack is draggable again";
  EXPECT_FALSE(e.isInvoking(manager, "Oru_InvokeRetryGame")) << "free cells remain";
}

TEST_F(Board, FullPassLetsTheSmallerStackReceive) {
  for (bool smallFirst : {true, false}) {
    load();
    std::vector<int> three{0, 0, 1}, five{2, 2, 2, 1, 1};
    auto s = smallFirst ? stacks({{cell(0, 0), three}, {cell(1, 0), five}}) : stacks({{cell(1, 0), five}, {cell(0, 0), three}});
    TileStack* small3 = smallFirst ? s[0] : s[1];
    TileStack* big5 = smallFirst ? s[1] : s[0];
    checker->Oru_CheckAllTilesHolder();
    ASSERT_EQ(checker->tilesHolders.size(), 2u);
    EXPECT_EQ(checker->tilesHolders[0].get(), small3) << "fewest tiles first";
    settle();
    EXPECT_EQ(colors(*small3), (std::vector<int>{0, 0, 1, 1, 1}));
    EXPECT_EQ(colors(*big5), (std::vector<int>{2, 2, 2}));
  }
}

TEST_F(Board, ARunOfTenIsClearedOnTheNextPassAndOnlyThenAreControllersHandedBack) {
  load();
  auto s = stacks({{cell(0, 0), {1, 1, 1, 1, 1}}, {cell(1, 0), {0, 1, 1, 1, 1, 1}}, {nullptr, {3, 4}}});
  Ref<GameObject> fiveObj = s[0]->owner();
  GameObject* offered = s[2]->owner();
  events.clear();
  checker->Oru_CheckAllTilesHolder();
  double controllerAt = -1;
  std::vector<double> passes;  // times the passes asked for began
  for (int f = 0; f < 600 && busy(); ++f) {
    if (frameBeginsRequestedPass()) passes.push_back(e.time.time);
    if (controllerAt < 0 && offered->get<StackDragController>()) controllerAt = e.time.time;
  }
  const auto destroyed = soundTimes("TileDestroy");
  ASSERT_EQ(destroyed.size(), 10u) << "one clear of the run of ten";
  const double cleared = destroyed.front();
  EXPECT_EQ(destroyed.back(), cleared) << "in one frame";
  // The transfer's pass asks for a second, which clears; the clear asks for a third.
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_LE(passes[0], cleared);
  EXPECT_GE(passes[1], cleared + checker->speed - 1e-6);
  EXPECT_GE(controllerAt, passes[1]) << "controllers only after a pass that neither moves nor clears";
  EXPECT_FLOAT_EQ(manager->incrementAmount, 10);
  EXPECT_EQ(cell(0, 0)->tag, "GroundTile");
  seconds(1);
  EXPECT_FALSE(fiveObj.get()) << "the cleared stack is gone 1 s after its clear";
  EXPECT_EQ(colors(*s[1]), std::vector<int>{0});
}

TEST_F(Board, FillingTheLastFreeCellLosesTheLevel) {
  struct Case {
    const char* name;
    std::vector<int> east;  // the stack at (1, 0); the dropped stack shows colour 5
    int passesBeforeRetry;
  };
  const Case cases[] = {{"no transfer: at the end of the single-stack check", {0}, 0},
                        {"transfer: at the end of the first full pass", {0, 5}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hexa::BoardOptions o = small();
    o.radius = 1;
    load(o);
    auto s = stacks({{cell(1, 0), c.east}, {cell(1, -1), {1}}, {cell(0, -1), {2}}, {cell(-1, 0), {3}},
                     {cell(-1, 1), {4}}, {cell(0, 1), {1}}, {nullptr, {5}}});
    GameObject* dropped = s.back()->owner();
    dropped->add<StackDragController>();
    frames(1);
    float depth = press(dropped);
    dragOver(depth, cell(0, 0)->position());
    release();
    int passes = 0;
    bool retried = false;
    for (int f = 0; f < 600 && !retried; ++f) {
      passes += frameBeginsRequestedPass();
      retried = e.isInvoking(manager, "Oru_InvokeRetryGame");
    }
    EXPECT_TRUE(retried);
    EXPECT_EQ(passes, c.passesBeforeRetry);
    EXPECT_EQ(e.findWithTag("GroundTile"), nullptr);
  }
}

// A pass that starts a long transfer ends before the transfer does: the board is full when
// the pass ends, but the giver empties and frees its cell afterwards. That is no defeat.
TEST_F(Board, AFullBoardWhoseTransferFreesACellAfterThePassIsNotLost) {
  hexa::BoardOptions o = small();
  o.radius = 1;
  load(o);
  auto s = stacks({{cell(0, 0), {1}}, {cell(1, 0), {1, 1, 1, 1, 1, 1, 1, 1}}, {cell(1, -1), {2}}, {cell(0, -1), {3}},
                   {cell(-1, 0), {2}}, {cell(-1, 1), {3}}, {cell(0, 1), {4}}});
  ASSERT_EQ(e.findWithTag("GroundTile"), nullptr);
  checker->Oru_CheckAllTilesHolder();
  bool retried = false;
  for (int f = 0; f < 600 && busy(); ++f) {
    frames(1);
    retried |= e.isInvoking(manager, "Oru_InvokeRetryGame");
  }
  EXPECT_EQ(colors(*s[0]).size(), 9u) << "the whole run moved";
  EXPECT_EQ(cell(1, 0)->tag, "GroundTile") << "the emptied giver freed its cell";
  EXPECT_FALSE(retried) << "a cell was about to be freed";
}

// --- Drag and drop -------------------------------------------------------------------------------

TEST_F(Board, DragAndDrop) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> path;  // cells the stack is carried over, in turn
    bool occupyFirst;                       // a stack stands on the first cell
    bool widenSecond;                       // the second cell reaches the first: touched before leaving it
    bool releaseAtOnce;                     // the last move and the release come before a physics step
    bool offBoard;                          // released over nothing
    bool started;
    std::pair<int, int> placedOn;           // {99, 99}: returns home
  };
  constexpr std::pair<int, int> kHome{99, 99};
  const Case cases[] = {
      {"onto a free cell", {{0, 0}}, false, false, false, false, true, {0, 0}},
      {"onto an occupied cell", {{0, 0}}, true, false, false, false, true, kHome},
      {"across two cells", {{0, 0}, {1, 0}}, false, false, false, false, true, {1, 0}},
      // Only leaving the target clears it, so the second cell stays the target.
      {"touching the second before leaving the first", {{0, 0}, {1, 0}}, false, true, false, false, true, {1, 0}},
      {"released before the contacts saw the last move", {{0, 0}, {1, 0}}, false, false, true, false, true, {1, 0}},
      {"released over nothing", {}, false, false, false, true, true, kHome},
      {"before the level has started", {{0, 0}}, false, false, false, false, false, kHome},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load();
    if (c.occupyFirst) stacks({{cell(0, 0), {2}}});
    if (c.widenSecond) cell(1, 0)->get<Collider>()->radius = 0.62f;
    auto s = stacks({{nullptr, {1, 1}}, {nullptr, {3}}});
    GameObject* stack = s[0]->owner();
    auto* ctl = stack->add<StackDragController>();
    Ref<StackDragController> other = s[1]->owner()->add<StackDragController>();
    LandingGuide* guide = LandingGuide::current();
    ASSERT_NE(guide, nullptr);
    frames(1);
    manager->Startgame = c.started;
    events.clear();
    const Vec3 home = stack->position();
    EXPECT_EQ(ctl->initialPos, home);

    float depth = press(stack);
    EXPECT_TRUE(ctl->isMouseDown);
    for (size_t i = 0; i < c.path.size(); ++i) {
      auto [q, r] = c.path[i];
      if (c.releaseAtOnce && i + 1 == c.path.size()) {
        // A frame without a physics step (60 frames a second against 50 steps: one in six),
        // here made certain by a stopped clock: the contacts still have the stack on the last cell.
        e.time.timeScale = 0;
        pointer(Input::PointerAction::Move, pixelOver(cell(q, r)->position(), depth));
        EXPECT_NE(ctl->targetPos.get(), cell(q, r));
        break;
      }
      dragOver(depth, cell(q, r)->position());
      if (c.started) {
        EXPECT_NEAR(stack->position().y, 3, 1e-5) << "carried at height 3";
        EXPECT_NEAR(stack->position().x, cell(q, r)->position().x, 0.02);
        EXPECT_NEAR(stack->position().z, cell(q, r)->position().z, 0.02);
      } else {
        EXPECT_EQ(stack->position(), home) << "no move before the level starts";
      }
      if (c.started && !c.occupyFirst) {
        // The lit cell, the ghost on it and the line up to the stack show where it lands.
        EXPECT_EQ(ctl->targetPos.get(), cell(q, r));
        EXPECT_EQ(cell(q, r)->get<MeshRenderer>()->sharedMaterial, manager->selectedGroundMat);
        int lit = 0;
        for (GameObject* k : gBoard.cells) lit += k->get<MeshRenderer>()->sharedMaterial == manager->selectedGroundMat;
        EXPECT_EQ(lit, 1) << "one lit cell";
        EXPECT_TRUE(guide->shown());
        EXPECT_EQ(guide->ghost->position(), (cell(q, r)->position() + Vec3{0, 0.25f, 0}));
        const Vec3 lineTop = guide->line->position() + guide->line->rotation().rotate({0, guide->line->lossyScale().y, 0});
        EXPECT_NEAR(distance(lineTop, stack->position()), 0, 1e-3) << "the line reaches the carried stack";
      } else {
        EXPECT_FALSE(guide->shown()) << "no guide over an occupied cell";
      }
    }
    if (c.offBoard) {
      dragOver(depth, {2.6f, 0, -4.2f});
      EXPECT_FALSE(guide->shown());
    }
    release();
    e.time.timeScale = 1;

    if (!c.started) {
      EXPECT_EQ(stack->position(), home);
      EXPECT_TRUE(soundTimes("TilePlace").empty());
      EXPECT_TRUE(ctl->isMouseDown) << "the touched state stays";
      continue;
    }
    EXPECT_FALSE(stack->get<StackDragController>() && stack->get<StackDragController>()->isMouseDown);
    EXPECT_FALSE(guide->shown()) << "the guide goes with the release";
    if (c.placedOn == kHome) {
      EXPECT_EQ(stack->position(), home);
      EXPECT_TRUE(soundTimes("TilePlace").empty());
      EXPECT_NE(stack->get<StackDragController>(), nullptr) << "the controller is kept";
      EXPECT_TRUE(other.get());
      EXPECT_FALSE(s[0]->enabled());
      frames(2);  // contacts with the cells it left end on the next physics step
      for (auto [q, r] : c.path)
        if (!c.occupyFirst) {
          EXPECT_EQ(cell(q, r)->tag, "GroundTile");
          EXPECT_EQ(cell(q, r)->get<MeshRenderer>()->sharedMaterial, manager->groundMat);
        }
      continue;
    }
    GameObject* target = cell(c.placedOn.first, c.placedOn.second);
    EXPECT_EQ(soundTimes("TilePlace").size(), 1u);
    EXPECT_EQ(stack->position(), (target->position() + Vec3{0, 0.25f, 0}));
    EXPECT_EQ(stack->layer(), 15);
    EXPECT_EQ(target->tag, "Untagged");
    const double dropped = e.time.time;
    frames(2);
    for (GameObject* k : gBoard.cells)
      EXPECT_EQ(k->get<MeshRenderer>()->sharedMaterial, manager->groundMat) << k->name << ": an occupied cell stops glowing";
    EXPECT_TRUE(s[0]->enabled());
    EXPECT_EQ(s[0]->groundTile.get(), target);
    EXPECT_FALSE(other.get()) << "every other controller goes with the drop";
    // Alone on the board, the stack's check ends in the frame it begins: it gives the other
    // offered stack its controller back.
    while (!s[1]->owner()->get<StackDragController>() && e.time.time < dropped + 1) frames(1);
    EXPECT_NEAR(e.time.time, dropped + 0.1, kDt + 1e-6) << "handed over 0.1 s later";
    frames(1);
    EXPECT_EQ(stack->get<StackDragController>(), nullptr) << "a placed stack cannot be dragged again";
  }
}

// --- Spawners ------------------------------------------------------------------------------------

TEST_F(Board, TheLastDropSpawnsANewSetAtOnceWhoseControllersWaitForTheBoard) {
  hexa::BoardOptions o = small();
  o.offerSpawner = true;
  load(o);
  seconds(0.35);
  auto offered = [&] {
    std::vector<TileStack*> v;
    for (auto* h : e.findAll<TileStack>())
      if (!h->groundTile) v.push_back(h);
    return v;
  };
  ASSERT_EQ(offered().size(), 3u);
  EXPECT_EQ(soundTimes("StacksSpawn").size(), 1u);
  const std::pair<int, int> targets[] = {{-2, 0}, {2, 0}, {0, 2}};
  for (int d = 0; d < 3; ++d) {
    auto v = offered();
    for (auto* h : v) ASSERT_NE(h->gameObject().get<StackDragController>(), nullptr);
    GameObject* stack = v.front()->owner();
    float depth = press(stack);
    dragOver(depth, cell(targets[d].first, targets[d].second)->position());
    events.clear();
    release();
    ASSERT_EQ(soundTimes("TilePlace").size(), 1u);
    if (d < 2) {
      EXPECT_TRUE(soundTimes("StacksSpawn").empty());
      EXPECT_EQ(gBoard.spawner->spawTilesHolCount, 2 - d);
    } else {
      EXPECT_EQ(soundTimes("StacksSpawn"), soundTimes("TilePlace")) << "the new set comes in the frame of the drop";
      EXPECT_EQ(gBoard.spawner->spawTilesHolCount, 3);
      ASSERT_EQ(offered().size(), 3u);
      for (auto* h : offered()) EXPECT_EQ(h->gameObject().get<StackDragController>(), nullptr);
    }
    settle();
  }
  for (auto* h : offered()) EXPECT_NE(h->gameObject().get<StackDragController>(), nullptr) << "draggable once settled";
}

namespace {
class LateProbe : public Behaviour<LateProbe> {
  VELTO_CLASS(LateProbe)
 public:
  std::function<void()> fn;
  void onLateUpdate() override { if (fn) fn(); }
};
VELTO_REGISTER(LateProbe)
}  // namespace

TEST_F(Board, PrePlacementPutsAStackOnEachCellOfOneGroupEveryTenthOfASecond) {
  const std::vector<hexa::Axial> group{{0, 0}, {1, 0}, {-1, 0}, {0, 1}};
  hexa::BoardOptions o = small();
  o.offerSpawner = true;
  o.prePlacedGroups = {group};
  gOptions = o;
  ASSERT_TRUE(e.loadSceneNow("HexaBoardFixture"));
  manager = gBoard.manager;
  checker = gBoard.checker;
  // Stacks of one colour: a check of a pre-placed stack beside another would move tiles.
  gBoard.stackTemplate->get<TileStack>()->tilesPrefabs.resize(1);

  struct Seen {
    double spawned = -1, converted = -1;
    bool hadController = false;
  };
  std::vector<Seen> seen(group.size());
  auto stackOver = [&](GameObject* c) -> TileStack* {
    for (auto* h : e.findAll<TileStack>()) {
      Vec3 d = h->gameObject().position() - c->position();
      if (std::abs(d.x) < 1e-4f && std::abs(d.z) < 1e-4f) return h;
    }
    return nullptr;
  };
  e.create("Probe")->add<LateProbe>()->fn = [&] {
    for (size_t i = 0; i < group.size(); ++i) {
      TileStack* h = stackOver(cell(group[i].q, group[i].r));
      if (!h) continue;
      if (seen[i].spawned < 0) seen[i].spawned = e.time.time;
      if (seen[i].converted < 0 && h->enabled() && h->started()) seen[i].converted = e.time.time;
      seen[i].hadController |= h->gameObject().get<StackDragController>() != nullptr;
    }
  };
  seconds(0.6);
  const double t0 = seen[0].spawned;
  for (size_t i = 0; i < group.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(seen[i].spawned - t0, 0.1 * static_cast<double>(i), 1e-6);
    EXPECT_NEAR(seen[i].converted - seen[i].spawned, 0.1, 1e-6);
    TileStack* h = stackOver(cell(group[i].q, group[i].r));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->gameObject().layer(), 15);
    EXPECT_EQ(h->groundTile.get(), cell(group[i].q, group[i].r));
    EXPECT_EQ(h->groundTile->tag, "Untagged");
    EXPECT_GE(h->Oru_GetListSize(), 2);
    EXPECT_EQ(h->gameObject().get<StackDragController>(), nullptr) << "placed stacks lose the level-start controller";
  }
  // The copy filled but not yet converted when the hand-out ran at 0.3 s was given a controller.
  EXPECT_TRUE(seen[2].hadController);
  EXPECT_FALSE(seen[0].hadController);
  int offeredWithController = 0;
  for (auto* c : e.findAll<StackDragController>()) offeredWithController += !c->gameObject().get<TileStack>()->enabled();
  EXPECT_EQ(offeredWithController, 3);
  EXPECT_TRUE(soundTimes("Click").empty()) << "no check runs for pre-placed stacks: no tile moves";
}

TEST_F(Board, EmptyGroupsPlaceNothing) {
  using Groups = std::vector<std::vector<hexa::Axial>>;
  for (const Groups& groups : {Groups{}, Groups{std::vector<hexa::Axial>{}}}) {
    hexa::BoardOptions o = small();
    o.prePlacedGroups = groups;
    load(o);
    seconds(0.5);
    EXPECT_TRUE(e.findAll<TileStack>().empty());
    EXPECT_EQ(e.findAllWithTag("GroundTile").size(), 19u);
  }
}

// --- Headless -------------------------------------------------------------------------------------

TEST(HexaHeadless, AScriptDragsAnOfferedStackOntoAFreeCellAndTheBoardResolves) {
  Engine e(EngineConfig{.seed = 7});
  e.log.toStderr = false;
  velto::testing::ScriptDriver script(e);
  std::vector<Json>& out = script.out;
  auto ok = [&](const Json& cmd) { return script.ok(cmd); };
  ASSERT_TRUE(e.loadSceneNow("Hexa_Game"));
  ok({{"cmd", "call"}, {"path", "Hexa_GameManager"}, {"behaviour", "Hexa_GameManager"}, {"op", "Oru_StartGame"}});
  ok({{"cmd", "wait"}, {"seconds", 0.8}});
  Json stacks = ok({{"cmd", "find"}, {"behaviour", "Oru_TileController"}})["paths"];
  ASSERT_EQ(stacks.size(), 3u);
  Json free = ok({{"cmd", "find"}, {"tag", "GroundTile"}})["paths"];
  ASSERT_FALSE(free.empty());
  const std::string stack = stacks[0], target = free[free.size() / 2];
  Json from = ok({{"cmd", "screen_point"}, {"path", stack}});
  Json cellObj = ok({{"cmd", "inspect"}, {"path", target}})["object"];
  // The stack follows the pointer's world point at its own screen depth: aim where that
  // point lies above the cell.
  Camera* cam = e.mainCamera();
  Vec3 c = cam->gameObject().position(), f = cam->gameObject().forward();
  const float depth = from["z"].get<float>();
  Vec3 cellPos{cellObj["position"][0].get<float>(), 0, cellObj["position"][2].get<float>()};
  float y = c.y + (depth - (cellPos.x - c.x) * f.x - (cellPos.z - c.z) * f.z) / f.y;
  Vec3 to = cam->worldToScreen({cellPos.x, y, cellPos.z}, e.screenSize);

  out.clear();
  ok({{"cmd", "pointer"}, {"action", "down"}, {"x", from["x"]}, {"y", from["y"]}});
  ok({{"cmd", "step"}, {"frames", 2}});
  for (int i = 1; i <= 8; ++i) {
    float t = static_cast<float>(i) / 8;
    ok({{"cmd", "pointer"}, {"action", "move"}, {"x", from["x"].get<float>() + (to.x - from["x"].get<float>()) * t},
        {"y", from["y"].get<float>() + (to.y - from["y"].get<float>()) * t}});
    ok({{"cmd", "step"}, {"frames", 1}});
  }
  ok({{"cmd", "pointer"}, {"action", "up"}, {"x", to.x}, {"y", to.y}});
  ok({{"cmd", "step"}, {"frames", 1}});
  bool placed = false;
  for (auto& j : out) placed |= j.value("event", "") == "sound" && j.value("name", "") == "TilePlace";
  EXPECT_TRUE(placed);
  Json cellAfter = ok({{"cmd", "inspect"}, {"path", target}})["object"];
  EXPECT_EQ(cellAfter["tag"], "Untagged");

  // The drop took the other stacks' controllers; the check gives them back once the board
  // has resolved, and the placed stack keeps none.
  auto controllers = [&] { return ok({{"cmd", "find"}, {"behaviour", "Oru_TileController"}})["paths"]; };
  EXPECT_EQ(controllers(), Json::array({stack}));
  bool resolved = false;
  for (int i = 0; i < 100 && !resolved; ++i) {
    ok({{"cmd", "wait"}, {"seconds", 0.25}});
    Json paths = controllers();
    resolved = paths.size() == 2 && std::find(paths.begin(), paths.end(), stack) == paths.end();
  }
  EXPECT_TRUE(resolved);
}

TEST_F(Board, LongRunsDoNotFlowBackAndForthForever) {
  // Nine-tile runs take 0.4 s to move, longer than the checker's wait: the giver's own turn
  // comes while it is still giving.
  load();
  std::vector<int> a(10, 1), b(10, 1);
  a[0] = 0;
  b[0] = 2;
  auto s = stacks({{cell(0, 0), a}, {cell(1, 0), b}});
  events.clear();
  checker->Oru_CheckAllTilesHolder();
  EXPECT_GT(settle(20), 0) << "the passes end";
  EXPECT_EQ(eventCount("haptic"), 1) << "one clear";
  EXPECT_EQ(s[0]->Oru_GetListSize() + s[1]->Oru_GetListSize(), 2);
}

TEST_F(Board, AStackStillGivingTakesFromEveryNeighbourButItsReceiver) {
  // The middle stack's turn comes while its nine-tile run still flows into the smallest
  // stack: it takes the right stack's run meanwhile, and gives nothing back to the left.
  load();
  std::vector<int> middle(10, 2), right(11, 0);
  middle[0] = 0;
  right[9] = right[10] = 2;
  auto s = stacks({{cell(0, 0), {1, 2}}, {cell(1, 0), middle}, {cell(2, 0), right}});
  Ref<TileStack> left = s[0], mid = s[1], rightStack = s[2];
  events.clear();
  checker->Oru_CheckAllTilesHolder();
  seconds(0.5);
  std::vector<int> leftNow(11, 2);
  leftNow[0] = 1;
  EXPECT_EQ(colors(*left), leftNow);
  EXPECT_EQ(colors(*rightStack), std::vector<int>(9, 0)) << "taken while the middle stack was still giving";
  EXPECT_EQ(colors(*mid).size(), 3u);
  // Later passes pour and clear the rest; the board settles.
  EXPECT_GT(settle(20), 0);
  EXPECT_EQ(eventCount("haptic"), 2) << "two clears";
  EXPECT_EQ(colors(*left), std::vector<int>{1});
  seconds(1.1);  // emptied stacks linger a second
  EXPECT_FALSE(mid.get());
  EXPECT_FALSE(rightStack.get());
}

TEST_F(Board, EveryRandomFullBoardSettles) {
  // A bot fills every cell of the full-size board with random stacks, seed after seed, and
  // lets the passes run: each board comes to rest with no tile lost but for clears, no two
  // neighbours showing one top colour, and nothing left to clear.
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    e.random.reseed(seed);
    hexa::BoardOptions o = small();
    o.radius = hexa::kBoardRadius;
    load(o);
    events.clear();
    std::vector<Ref<GameObject>> made;
    for (GameObject* c : gBoard.cells)
      made.push_back(e.instantiate(*gBoard.stackTemplate, c->position() + Vec3{0, 0.25f, 0}, Quat::identity()));
    frames(1);  // each fills itself
    size_t before = 0;
    for (size_t i = 0; i < made.size(); ++i) {
      auto* h = made[i]->get<TileStack>();
      before += h->tiles.size();
      h->setEnabled(true);
      h->groundTile = gBoard.cells[i];
      made[i]->setLayer(15);
      gBoard.cells[i]->tag = "Untagged";
    }
    frames(1);
    checker->Oru_CheckAllTilesHolder();
    ASSERT_GT(settle(120), 0);
    frames(2);  // neighbour lists of the board at rest
    size_t after = 0;
    std::vector<TileStack*> placed;
    for (auto* h : e.findAll<TileStack>())
      if (h->enabled()) {
        placed.push_back(h);
        after += h->tiles.size();
      }
    EXPECT_EQ(after + soundTimes("TileDestroy").size(), before);
    for (auto* h : placed) {
      for (const Ref<Collider>& n : h->colliders) {
        auto* o = n->gameObject().get<TileStack>();
        if (o && !o->tiles.empty()) {
          EXPECT_NE(o->topColorId(), h->topColorId()) << "matching neighbours left";
        }
      }
      int run = 0;
      for (auto it = h->tiles.rbegin(); it != h->tiles.rend() && (*it)->colorId == h->topColorId(); ++it) ++run;
      EXPECT_LT(run, 10) << "a clearable run left on the board";
    }
  }
}

TEST_F(Board, TwoStacksNeverPourIntoEachOtherAtOnce) {
  // Started in the same frame, the two transfers would hand the same tiles back and forth.
  load();
  auto s = stacks({{cell(0, 0), std::vector<int>(6, 3)}, {cell(1, 0), std::vector<int>(6, 3)}});
  s[0]->Oru_ThrowTiles(s[1]);
  s[1]->Oru_ThrowTiles(s[0]);
  for (int i = 0; i < 60; ++i) e.frame(1.0 / 60);
  EXPECT_FALSE(s[0]->isGiving() && s[1]->isGiving());
  EXPECT_EQ(s[0]->Oru_GetListSize() + s[1]->Oru_GetListSize(), 12);
  EXPECT_TRUE(s[0]->Oru_GetListSize() == 12 || s[1]->Oru_GetListSize() == 12 || !s[0] || !s[1] ||
              s[0]->Oru_GetListSize() == 0 || s[1]->Oru_GetListSize() == 0)
      << "one stack takes the whole run";
}

// --- Hammer -------------------------------------------------------------------------------------

TEST_F(Board, AHammeredStackThatGivesItsLastTileAwayStillEndsTheRemoval) {
  // The stack pours its whole run into a neighbour before, during and after the hammer's
  // swing; its removal must end all the same.
  for (double pourAfter : {0.0, 0.3, 0.6}) {
    SCOPED_TRACE(pourAfter);
    load();
    manager->Hit = e.create("Hit");
    manager->Alltool = e.create("Alltool");
    auto s = stacks({{cell(0, 0), {2, 3}}, {cell(1, 0), {3, 3, 3}}});
    GameObject* freed = cell(1, 0);
    freed->get<MeshRenderer>()->setSharedMaterial(makeMaterial(Color::rgb(200, 40, 40)));  // the occupied look
    manager->isHammer = true;
    manager->Alltool->setActive(false);
    s[1]->onPointerDown();
    EXPECT_EQ(freed->tag, "GroundTile");
    seconds(pourAfter);
    checker->Oru_CheckAllTilesHolder();  // the smaller stack takes the hammered one's run
    seconds(2);
    EXPECT_EQ(s[0]->Oru_GetListSize(), 5);
    EXPECT_FALSE(manager->isHammer);
    EXPECT_FALSE(manager->Hit->activeSelf());
    EXPECT_TRUE(manager->Alltool->activeSelf());
    EXPECT_EQ(e.find("Hammer"), nullptr) << "no hammer left on the board";
    EXPECT_EQ(freed->get<MeshRenderer>()->sharedMaterial.get(), manager->groundMat.get());
    EXPECT_EQ(freed->tag, "GroundTile");
  }
}
