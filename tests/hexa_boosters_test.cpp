// Hexa boosters on the real scene: the hammer (coins or video) and its removal on the
// board, reserve tiles, double coins and skip level, all through the ad service and SDK.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <set>

#include "engine/ads_sdk.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/rendering.h"
#include "engine/time.h"
#include "engine/widgets.h"
#include "game/hexa_board/StackDragController.h"
#include "game/hexa_board/TileStack.h"
#include "game/hexa_board/StackOfferSpawner.h"
#include "game/hexa_level/HexaLevelManager.h"
#include "game/shell/GameFacts.h"
#include "scenes/hexa_game.h"
#include "scenes/hexa_reserve_tiles.h"

using namespace velto;
using game::HexaLevelManager;
using game::TileStack;
namespace hexa = velto::scenes::hexa;

namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr const char* kBar = "Canvas/GamePanel/BoosterBar/";

struct Boosters : ::testing::Test {
  std::unique_ptr<Engine> e;

  /// A new launch on `seed` with level 2 (play from the first frame) and `coins`.
  void launch(int coins, ads::SdkConfig ads = {}, uint64_t seed = 1, int level = 2, int goal = 20) {
    e.reset();
    EngineConfig cfg;
    cfg.seed = seed;
    e = std::make_unique<Engine>(cfg);
    e->log.keep = true;
    e->log.toStderr = false;
    e->adsSdk().setConfig(ads);
    e->prefs().setInt("Level", level);
    e->prefs().setInt("maxSliderValue", goal);
    e->prefs().setInt("MoneyAmount", coins);
    ASSERT_TRUE(e->loadSceneNow(game::scenes::HexaGameName));
    seconds(3);  // the ad service starts and loads a video; pre-placed stacks stand
  }
  void frames(int n) { for (int i = 0; i < n; ++i) e->frame(kDt); }
  void seconds(double s) { frames(static_cast<int>(std::lround(s / kDt))); }
  HexaLevelManager& m() { return *HexaLevelManager::current(); }
  int money() { return e->prefs().getInt("MoneyAmount", 0); }
  static bool shown(const Ref<GameObject>& o) { return o.get() && o->activeInHierarchy(); }
  /// Clicks a booster button that the player can see.
  void click(const std::string& name) {
    GameObject* b = e->findPath(kBar + name);
    ASSERT_NE(b, nullptr) << name;
    ASSERT_TRUE(b->activeInHierarchy()) << name << " is hidden";
    b->get<Button>()->click();
  }
  /// Which of the four booster buttons are shown: hammer coins, hammer video, tile coins, tile video.
  std::array<bool, 4> boosterButtons() {
    return {shown(m().hammerCoins), shown(m().hammerAd), shown(m().TilesPrice), shown(m().TilesaAD)};
  }
  std::vector<TileStack*> placedStacks() {
    std::vector<TileStack*> v;
    for (auto* h : e->findAll<TileStack>())
      if (h->enabled() && h->groundTile) v.push_back(h);
    return v;
  }
  Vec3 screenOf(Vec3 world) { return e->mainCamera()->worldToScreen(world, e->screenSize); }
  void pointer(Input::PointerAction a, Vec2 p) {
    e->input.queuePointer(a, p.x, p.y);
    frames(1);
  }
  /// A tap (down, then up a frame later) on the screen point of `world`.
  void tap(Vec3 world) {
    Vec3 s = screenOf(world);
    pointer(Input::PointerAction::Down, {s.x, s.y});
    pointer(Input::PointerAction::Up, {s.x, s.y});
  }
  /// Runs frames until `op` is pending on the manager (a reward has arrived); false if it never is.
  bool awaitInvoke(const char* op, double maxSeconds = 3) {
    for (int i = 0; i < static_cast<int>(maxSeconds / kDt); ++i) {
      if (m().isInvoking(op)) return true;
      frames(1);
    }
    return m().isInvoking(op);
  }
  std::vector<GameObject*> reserveCells() {
    std::vector<GameObject*> v;
    for (auto a : hexa::kReserveCells) v.push_back(e->findPath("ReserveTiles/" + hexa::reserveCellName(a.q, a.r)));
    return v;
  }
};

}  // namespace

// --- Hammer ---------------------------------------------------------------------------------

TEST_F(Boosters, HammerForCoinsArmsItAndATapRemovesTheStackOnTheBoard) {
  launch(120);
  EXPECT_EQ(boosterButtons(), (std::array<bool, 4>{true, false, true, false}));
  EXPECT_EQ(m().Hammers->text, "50");

  click("HammerCoins");
  EXPECT_EQ(money(), 70);
  EXPECT_EQ(m().Coins(), 70);
  EXPECT_TRUE(m().isHammer);
  EXPECT_EQ(m().hammer, 100);
  EXPECT_EQ(m().Hammers->text, "100");
  EXPECT_FALSE(shown(m().Alltool));
  EXPECT_TRUE(shown(m().Hit));
  frames(1);
  for (GameObject* b : {m().hammerCoins.get(), m().hammerAd.get(), m().TilesPrice.get(), m().TilesaAD.get()})
    EXPECT_FALSE(b->activeSelf()) << b->name;
  // Armed already: a second purchase would pay for nothing.
  m().Hammer();
  EXPECT_EQ(money(), 70);
  EXPECT_EQ(m().hammer, 100);

  // The frontmost placed stack: nothing stands between it and the camera.
  auto placed = placedStacks();
  ASSERT_FALSE(placed.empty());
  TileStack* target = placed[0];
  for (auto* h : placed)
    if (h->gameObject().position().z < target->gameObject().position().z) target = h;
  Ref<GameObject> stack = target->owner();
  Ref<GameObject> cell = target->groundTile;
  const size_t others = placed.size() - 1;

  Vec3 s = screenOf(stack->position() + Vec3{0, 0.3f, 0});
  pointer(Input::PointerAction::Down, {s.x, s.y});
  const double tapAt = e->time.time;
  EXPECT_EQ(cell->tag, "GroundTile");  // free at once
  pointer(Input::PointerAction::Up, {s.x, s.y});
  while (e->time.time - tapAt < 1.25) frames(1);
  EXPECT_NE(stack.get(), nullptr);
  EXPECT_FALSE(m().isHammer);  // disarmed half a second after the tap
  while (e->time.time - tapAt < 1.35) frames(1);
  EXPECT_EQ(stack.get(), nullptr);  // gone 1.3 s after the tap
  EXPECT_EQ(placedStacks().size(), others);
  EXPECT_TRUE(shown(m().Alltool));
  EXPECT_FALSE(shown(m().Hit));
  // 70 coins against the new price of 100: the video button takes the hammer's place.
  EXPECT_EQ(boosterButtons(), (std::array<bool, 4>{false, true, true, false}));

  // Disarmed: a tap on another stack leaves it standing.
  ASSERT_FALSE(placedStacks().empty());
  Ref<GameObject> next = placedStacks()[0]->owner();
  tap(next->position() + Vec3{0, 0.3f, 0});
  seconds(2);
  EXPECT_NE(next.get(), nullptr);
}

// The price is judged against the balance as saved at the purchase: coins another writer
// spent earlier in the frame are not spent again.
TEST_F(Boosters, CoinPurchasesReadTheBalanceAtTheMomentOfBuying) {
  launch(120);
  ASSERT_TRUE(shown(m().hammerCoins));
  e->prefs().setInt("MoneyAmount", 30);  // after this frame's refresh read 120
  m().Hammer();
  m().addTile();
  EXPECT_EQ(money(), 30);
  EXPECT_FALSE(m().isHammer);
  EXPECT_EQ(m().tiles.size(), 3u);
  EXPECT_EQ(m().hammer, 50);
}

// Both boosters with a video: the reward lands 0.1 s after the viewer earns it, and only then.
TEST_F(Boosters, VideoBoostersRewardOnlyAnEarnedVideoATenthOfASecondLater) {
  struct Case {
    const char* name;
    bool hammer;  // else the reserve tile
    ads::SdkConfig::Watch watch;
    bool fill;
    bool rewarded;
  };
  const Case cases[] = {
      {"hammer, watched", true, ads::SdkConfig::Watch::Reward, true, true},
      {"hammer, closed early", true, ads::SdkConfig::Watch::Close, true, false},
      {"hammer, no video", true, ads::SdkConfig::Watch::Reward, false, false},
      {"tile, watched", false, ads::SdkConfig::Watch::Reward, true, true},
      {"tile, closed early", false, ads::SdkConfig::Watch::Close, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ads::SdkConfig cfg;
    cfg.watch = c.watch;
    cfg.fill = c.fill;
    launch(40, cfg);
    EXPECT_EQ(boosterButtons(), (std::array<bool, 4>{false, true, false, true}));
    const char* reward = c.hammer ? "Reward_1" : "Reward_2";
    click(c.hammer ? "HammerAd" : "TilesAd");
    if (!c.rewarded) {
      EXPECT_FALSE(awaitInvoke(reward));
      seconds(1);
      EXPECT_FALSE(m().isHammer);
      EXPECT_EQ(m().tiles.size(), 3u);
    } else {
      ASSERT_TRUE(awaitInvoke(reward));
      const double earnedAt = e->time.time;
      while (m().isInvoking(reward)) frames(1);
      EXPECT_NEAR(e->time.time - earnedAt, 0.1, kDt + 1e-9);
      if (c.hammer) {
        EXPECT_TRUE(m().isHammer);
        EXPECT_FALSE(shown(m().Alltool));
        EXPECT_TRUE(shown(m().Hit));
      } else {
        EXPECT_EQ(m().tiles.size(), 2u);
      }
    }
    // The video path leaves both the balance and the prices alone.
    EXPECT_EQ(money(), 40);
    EXPECT_EQ(m().hammer, 50);
    EXPECT_EQ(m().tiler, 50);
    EXPECT_EQ(m().Hammers->text, "50");
    EXPECT_EQ(m().til->text, "50");
  }
}

// --- Reserve tiles --------------------------------------------------------------------------

TEST_F(Boosters, ReserveTilesAreRevealedOnceEachInRandomOrderThenTheButtonsGo) {
  std::set<std::vector<std::string>> orders;
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    launch(1000, {}, seed);
    auto cells = reserveCells();
    for (GameObject* c : cells) {
      ASSERT_NE(c, nullptr);
      EXPECT_FALSE(c->activeSelf());
    }
    std::vector<std::string> order;
    int spent = 0;
    for (int k = 0; k < 3; ++k) {
      const int price = 50 * (k + 1);
      ASSERT_EQ(m().tiler, price);
      click("TilesPrice");
      spent += price;
      EXPECT_EQ(money(), 1000 - spent);
      EXPECT_EQ(m().til->text, std::to_string(price + 50));
      for (GameObject* c : cells)
        if (c->activeSelf() && std::find(order.begin(), order.end(), c->name) == order.end()) order.push_back(c->name);
      EXPECT_EQ(order.size(), static_cast<size_t>(k + 1));  // exactly one more shown
      frames(1);
    }
    EXPECT_TRUE(m().tiles.empty());
    EXPECT_FALSE(shown(m().TilesPrice));
    EXPECT_FALSE(shown(m().TilesaAD));
    EXPECT_TRUE(shown(m().hammerCoins));
    // Nothing left to reveal: no charge, no video.
    m().addTile();
    EXPECT_EQ(money(), 1000 - spent);
    EXPECT_EQ(m().tiler, 200);
    orders.insert(order);
  }
  EXPECT_GT(orders.size(), 1u);
}

// A revealed reserve tile is one more free cell under the board's rules: it counts against
// defeat, takes a dragged stack, and a stack on it has board neighbours.
TEST_F(Boosters, ARevealedReserveTileIsAFreeCellOfTheBoard) {
  launch(0);
  auto cells = reserveCells();
  // On screen, whole, and clear of every press-taking interface element.
  for (GameObject* c : cells) {
    for (float dx : {-0.55f, 0.0f, 0.55f}) {
      Vec3 s = screenOf(c->position() + Vec3{dx, 0.25f, 0});
      EXPECT_GT(s.x, 0);
      EXPECT_LT(s.x, e->screenSize.x);
      EXPECT_GT(s.y, 0);
      EXPECT_LT(s.y, e->screenSize.y);
      for (auto* b : e->findAll<Button>()) {
        if (!b->owner()->activeInHierarchy()) continue;
        EXPECT_FALSE(b->owner()->get<RectTransform>()->contains({s.x, s.y}, e->screenSize)) << b->owner()->path();
      }
    }
    // Beside exactly two board cells, overlapping none.
    int beside = 0;
    for (int r = -hexa::kBoardRadius; r <= hexa::kBoardRadius; ++r)
      for (int q = -hexa::kBoardRadius; q <= hexa::kBoardRadius; ++q) {
        if (std::abs(q + r) > hexa::kBoardRadius) continue;
        float d = (hexa::cellPosition(q, r) - c->position()).length();
        EXPECT_GT(d, hexa::kCellSpacing * 0.99f);
        beside += d < hexa::kCellSpacing * 1.01f;
      }
    EXPECT_EQ(beside, 2) << c->name;
  }

  // A full board with hidden reserve tiles has no free cell; a revealed one is found.
  std::vector<GameObject*> freed;
  while (GameObject* free = e->findWithTag("GroundTile")) {
    freed.push_back(free);
    free->tag = "Untagged";
  }
  EXPECT_EQ(e->findWithTag("GroundTile"), nullptr);
  m().Reward_2();
  GameObject* revealed = nullptr;
  for (GameObject* c : cells)
    if (c->activeSelf()) revealed = c;
  ASSERT_NE(revealed, nullptr);
  EXPECT_EQ(e->findWithTag("GroundTile"), revealed);
  for (GameObject* o : freed) o->tag = "GroundTile";
  seconds(0.5);  // the pop-in is over

  // A stack on the board cell beside it, then an offered stack dragged onto it.
  Vec3 rp = revealed->position();
  GameObject* besideCell = nullptr;
  for (auto* c : e->findAll<MeshRenderer>()) {
    GameObject& o = c->gameObject();
    if (o.parent() && o.parent()->name == "Board" && std::abs((o.position() - rp).length() - hexa::kCellSpacing) < 0.01f)
      besideCell = &o;
  }
  ASSERT_NE(besideCell, nullptr);
  for (auto* h : placedStacks())
    if (h->groundTile.get() == besideCell) besideCell = nullptr;  // a pre-placed one stands there already
  if (besideCell) {
    GameObject* s = e->instantiate(*e->findAll<game::StackOfferSpawner>()[0]->tilesHolderPrefab,
                                   besideCell->position() + Vec3{0, 0.25f, 0}, Quat::identity());
    frames(1);
    auto* h = s->get<TileStack>();
    h->setEnabled(true);
    h->groundTile = besideCell;
    s->setLayer(game::layers::PlacedStack);
    besideCell->tag = "Untagged";
  }

  game::StackDragController* offered = e->findAll<game::StackDragController>().at(0);
  Ref<GameObject> stack = offered->owner();
  Vec3 from = screenOf(stack->position());
  pointer(Input::PointerAction::Down, {from.x, from.y});
  // Aim where the pointer's world point at the stack's screen depth lies above the cell.
  Camera* cam = e->mainCamera();
  Vec3 c = cam->gameObject().position(), f = cam->gameObject().forward();
  float y = c.y + (from.z - (rp.x - c.x) * f.x - (rp.z - c.z) * f.z) / f.y;
  Vec3 to = cam->worldToScreen({rp.x, y, rp.z}, e->screenSize);
  for (int i = 1; i <= 12; ++i) {
    float t = static_cast<float>(i) / 12;
    pointer(Input::PointerAction::Move, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
  }
  frames(2);
  pointer(Input::PointerAction::Up, {to.x, to.y});
  auto* holder = stack->get<TileStack>();
  EXPECT_EQ(holder->groundTile.get(), revealed);
  EXPECT_EQ(revealed->tag, "Untagged");
  EXPECT_EQ(stack->layer(), game::layers::PlacedStack);
  frames(1);
  bool hasNeighbour = false;
  for (auto& col : holder->colliders) hasNeighbour |= col.get() != nullptr;
  EXPECT_TRUE(hasNeighbour);
}

// --- Prices, double coins, skip -------------------------------------------------------------

TEST_F(Boosters, PricesStartAgainAtFiftyOnEveryLoad) {
  launch(1000);
  click("TilesPrice");
  frames(1);
  click("TilesPrice");
  frames(1);
  click("HammerCoins");
  EXPECT_EQ(m().tiler, 150);
  EXPECT_EQ(m().hammer, 100);
  EXPECT_EQ(money(), 1000 - 50 - 100 - 50);
  m().Oru_Reload();
  frames(1);
  EXPECT_EQ(m().hammer, 50);
  EXPECT_EQ(m().tiler, 50);
  EXPECT_EQ(m().Hammers->text, "50");
  EXPECT_EQ(m().til->text, "50");
  EXPECT_EQ(m().tiles.size(), 3u);
  for (GameObject* c : reserveCells()) EXPECT_FALSE(c->activeSelf());
  EXPECT_FALSE(m().isHammer);
}

TEST_F(Boosters, DoubleCoinsPaysTwoHundredOnlyForAnEarnedReward) {
  struct Case {
    const char* name;
    ads::SdkConfig::Watch watch;
    bool fill;
    int from, to;
  };
  const Case cases[] = {{"watched", ads::SdkConfig::Watch::Reward, true, 30, 230},
                        {"closed early", ads::SdkConfig::Watch::Close, true, 30, 30},
                        {"no video", ads::SdkConfig::Watch::Reward, false, 30, 30},
                        {"watched near the top of the range", ads::SdkConfig::Watch::Reward, true, INT_MAX - 50, INT_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ads::SdkConfig cfg;
    cfg.watch = c.watch;
    cfg.fill = c.fill;
    launch(c.from, cfg);
    click("DoubleCoins");
    seconds(1);
    EXPECT_EQ(money(), c.to);
    EXPECT_EQ(m().Coinstxt->text, std::to_string(c.to));
  }
}

TEST_F(Boosters, SkipLevelAdvancesWithoutCoinsOnlyForAnEarnedReward) {
  struct Case {
    const char* name;
    ads::SdkConfig::Watch watch;
    int level, goal;
  };
  const Case cases[] = {{"watched", ads::SdkConfig::Watch::Reward, 5, 50},
                        {"closed early", ads::SdkConfig::Watch::Close, 4, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ads::SdkConfig cfg;
    cfg.watch = c.watch;
    launch(0, cfg, 1, 4, 40);
    click("SkipLevel");
    seconds(1);
    EXPECT_EQ(e->prefs().getInt("Level", 0), c.level);
    EXPECT_EQ(e->prefs().getInt("maxSliderValue", 0), c.goal);
    EXPECT_EQ(money(), 0);
    EXPECT_EQ(m().levelText->text, "Level " + std::to_string(c.level));
  }
}
