// Prize wheel, texture shop and coin locks: the band table and the arrow's sweep, the coins
// each way out of the wheel pays, texture selection, and locks paid with coins.
#include <gtest/gtest.h>

#include <memory>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/rendering.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/widgets.h"
#include "game/ads/AdmobAdsManager.h"
#include "game/hexa_board/HexTile.h"
#include "game/hexa_level/HexaLevelManager.h"
#include "game/hexa_level/Lock.h"
#include "game/hexa_level/PrizeWheel.h"
#include "game/hexa_level/TextureShop.h"
#include "scenes/ads_service.h"
#include "game/shell/GameFacts.h"
#include "scenes/hexa_game.h"
#include "scenes/hexa_wheel_shop.h"

using namespace velto;
using game::HexaLevelManager;
using game::Lock;
using game::TextureShop;
using game::PrizeWheel;

namespace {

constexpr double kDt = 0.125;  // exact in binary: arrow positions compare exactly
constexpr const char* kScene = "HexaWheelShopTest";

// A won level's win panel with the wheel, the shop with its locks, one tile wearing the
// shop's textures, two locks sharing a name, and the ad service.
const SceneRegistrar fixtureScene{{kScene, 917, [](Engine& e) {
  scenes::addAdService(e);
  auto* m = e.create("Hexa_GameManager")->add<HexaLevelManager>();
  m->winPrize = 150;  // the win prize a won level has set
  GameObject* canvas = e.create("Canvas");
  canvas->add<Canvas>();
  GameObject* win = e.create("WinPanel", canvas);
  win->add<RectTransform>();
  m->winPanel = win;
  scenes::buildPrizeWheel(e, win, *m);
  GameObject* shopPanel = e.create("ShopPanel", canvas);
  shopPanel->add<RectTransform>();
  m->shoppanel = shopPanel;
  std::vector<std::string> looks;
  for (size_t i = 0; i < scenes::hexa::kTileLooks.size(); ++i) looks.push_back(scenes::hexa::tileTexture(static_cast<int>(i), 0));
  scenes::buildTextureShop(e, shopPanel, *m, looks);
  for (int i = 0; i < 2; ++i) {
    GameObject* twin = e.create("TwinLock", shopPanel);
    auto* l = twin->add<Lock>();
    l->unlockedCar = twin;
  }
  GameObject* tile = e.create("Tile");
  tile->add<MeshRenderer>()->mesh = MeshKind::HexPrism;
  auto* t = tile->add<game::HexTile>();
  for (int look = 0; look < 4; ++look) t->TilesTextue.push_back(scenes::hexa::tileTexture(look, 0));
}}};

struct WheelShop : ::testing::Test {
  std::unique_ptr<Engine> e;

  void SetUp() override { launch(0); }
  /// A fresh launch with `coins` saved, on the fixture scene.
  void launch(int coins) {
    e.reset();
    e = std::make_unique<Engine>();
    e->log.toStderr = false;
    e->prefs().setInt("MoneyAmount", coins);
    ASSERT_TRUE(e->loadSceneNow(kScene));
  }
  void frames(int n) { for (int i = 0; i < n; ++i) e->frame(kDt); }
  int money() { return e->prefs().getInt("MoneyAmount", -1); }
  HexaLevelManager& m() { return *HexaLevelManager::current(); }
  PrizeWheel& wheel() { return *PrizeWheel::current(); }
  TextureShop& theShop() { return *e->findOne<TextureShop>(); }
  GameObject& obj(const char* path) {
    GameObject* o = e->findPath(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }
  float arrowX() { return wheel().arrow.get()->anchoredPosition.x; }
  /// Holds the arrow at `x` and lets the wheel read its band.
  void pointAt(float x) {
    wheel().active = false;
    wheel().arrow.get()->anchoredPosition.x = x;
    wheel().Zef_multi_number_spin();
  }
  void openShop() {
    m().Shop(true);
    frames(1);
  }
};

TEST_F(WheelShop, BandEdgesAreClosedLeftOpenRightAndOffTheBarKeepsTheLastBand) {
  frames(1);
  struct Case { float x; int multi; const char* label; };
  const Case cases[] = {
      {-250, 2, "300 "}, {-160.01f, 2, "300 "}, {-160, 3, "450 "}, {-52.01f, 3, "450 "}, {-52, 5, "750 "},
      {0, 5, "750 "},    {56.99f, 5, "750 "},   {57, 4, "600 "},   {164.99f, 4, "600 "}, {165, 2, "300 "},
      {249.99f, 2, "300 "},
  };
  for (const Case& c : cases) {
    pointAt(c.x);
    EXPECT_EQ(wheel().multi, c.multi) << c.x;
    EXPECT_EQ(wheel().coin_text.get()->text, c.label) << c.x;
  }
  // 250 and beyond (or before -250) belong to no band: the ×4 read at 57 stays.
  for (float off : {250.f, 400.f, -250.01f}) {
    pointAt(57);
    pointAt(off);
    EXPECT_EQ(wheel().multi, 4) << off;
    EXPECT_EQ(wheel().coin_text.get()->text, "600 ") << off;
  }
}

TEST_F(WheelShop, ArrowReachesTheEndIsPlacedOnItAndTurnsThatFrame) {
  // Before the first frame: -250..250 at 500 per second, starting at 0.
  wheel().min_dist_arrow = -250;
  wheel().max_dist_arrow = 250;
  wheel().speed_arrow = 500;
  wheel().arrow.get()->anchoredPosition.x = 0;
  frames(3);
  EXPECT_EQ(arrowX(), 187.5f);
  EXPECT_EQ(wheel().direction, Vec2(1, 0));
  frames(1);  // half a second: on the end, turned
  EXPECT_EQ(arrowX(), 250);
  EXPECT_EQ(wheel().direction, Vec2(-1, 0));
  EXPECT_EQ(wheel().multi, 2);  // 250 is off the bar: the ×2 of 187.5 stays
  frames(1);
  EXPECT_EQ(arrowX(), 187.5f);
  // A step past the end is clamped onto it.
  wheel().arrow.get()->anchoredPosition.x = -240;
  frames(1);
  EXPECT_EQ(arrowX(), -250);
  EXPECT_EQ(wheel().direction, Vec2(1, 0));
}

TEST_F(WheelShop, NoThanksAppearsOneAndAHalfSecondsAfterTheFirstFrame) {
  GameObject& btn = obj("Canvas/WinPanel/PrizeWheel/NoThanksButton");
  frames(1);
  const double start = e->time.time;
  while (!btn.activeSelf() && e->time.time - start < 5) frames(1);
  EXPECT_DOUBLE_EQ(e->time.time - start, 1.5);
}

// Every way out of a won level of prize 150: the coins, the next level and its goal.
TEST_F(WheelShop, CreditsPerWayOutAndTheNextLevel) {
  struct Case { const char* way; float x; int credited; };
  const Case cases[] = {
      {"no thanks", 0, 150}, {"claim", -200, 150}, {"claim", -100, 300}, {"claim", 100, 450}, {"claim", 0, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.way) + " at " + std::to_string(c.x));
    launch(1000);
    frames(20);  // SDK ready and a video loaded
    pointAt(c.x);
    if (std::string(c.way) == "claim") {
      ASSERT_TRUE(game::AdmobAdsManager::current()->IsRewardedAdReady());
      obj("Canvas/WinPanel/PrizeWheel/ClaimButton").get<Button>()->click();
      EXPECT_EQ(money(), 1000);  // nothing before the reward
      for (int i = 0; i < 10 && money() == 1000; ++i) frames(1);
    } else {
      obj("Canvas/WinPanel/PrizeWheel/NoThanksButton").get<Button>()->click();
      frames(1);
    }
    EXPECT_EQ(money(), 1000 + c.credited);
    EXPECT_EQ(e->prefs().getInt("Level", 0), 2);
    EXPECT_EQ(e->prefs().getInt("maxSliderValue", 0), 20);
    EXPECT_EQ(m().Coins(), 1000 + c.credited);  // the reloaded level shows the new balance
  }
}

TEST_F(WheelShop, AWonLevelPaysOnceWhateverFiresBeforeTheReload) {
  launch(0);
  frames(1);
  pointAt(0);
  wheel().Zef_button_NoThanks();
  wheel().Zef_button_NoThanks();
  wheel().Reward();
  EXPECT_EQ(money(), 150);
  // A claim with no band read yet pays the lowest band, never a loss.
  launch(500);
  wheel().multi = 0;
  wheel().total_earning = 150;
  wheel().Reward();
  EXPECT_EQ(money(), 650);
}

TEST_F(WheelShop, LockOpensAtItsPriceAndStaysOpenAfterAReload) {
  struct Case { int balance; bool opens; int left; };
  for (const Case& c : {Case{100, true, 0}, Case{99, false, 99}}) {
    SCOPED_TRACE(c.balance);
    launch(c.balance);
    openShop();
    GameObject& cover = obj("Canvas/ShopPanel/TextureShop/Choice1/TextureLock1");
    ASSERT_TRUE(cover.activeSelf());
    cover.get<Button>()->click();
    EXPECT_EQ(money(), c.left);
    EXPECT_EQ(cover.activeSelf(), !c.opens);
    EXPECT_EQ(e->prefs().getInt("CarUnlockedTextureLock1", 0), c.opens ? 1 : 0);
    e->loadSceneNow(kScene);
    openShop();
    EXPECT_EQ(obj("Canvas/ShopPanel/TextureShop/Choice1/TextureLock1").activeSelf(), !c.opens);
    EXPECT_TRUE(obj("Canvas/ShopPanel/TextureShop/Choice2/TextureLock2").activeSelf());
  }
}

TEST_F(WheelShop, LocksWithOneNameShareOneFlagAndChargeOnce) {
  launch(300);
  openShop();
  GameObject& first = obj("Canvas/ShopPanel/TwinLock");
  GameObject& second = obj("Canvas/ShopPanel/TwinLock#1");
  first.get<Lock>()->UnlockTile();
  EXPECT_EQ(money(), 200);
  EXPECT_FALSE(first.activeSelf());
  EXPECT_TRUE(second.activeSelf());  // started before the unlock
  second.get<Lock>()->UnlockTile();  // already paid through its twin
  EXPECT_EQ(money(), 200);
  EXPECT_FALSE(second.activeSelf());
  e->loadSceneNow(kScene);
  openShop();
  EXPECT_FALSE(obj("Canvas/ShopPanel/TwinLock").activeSelf());
  EXPECT_FALSE(obj("Canvas/ShopPanel/TwinLock#1").activeSelf());
  EXPECT_EQ(money(), 200);
}

TEST_F(WheelShop, SelectTextuSavesTheChoiceAndEveryTileWearsItNextFrame) {
  openShop();
  TextureShop& s = theShop();
  const Color green{0, 1, 0, 1}, white{1, 1, 1, 1};
  s.currentimg[3].get()->color = green;  // a stale highlight SelectTextu must clear
  obj("Canvas/ShopPanel/TextureShop/Choice2/Texture").get<Button>()->click();
  EXPECT_EQ(e->prefs().getInt("textureCount", -1), 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.currentimg[i].get()->color, i == 2 ? green : white) << i;
  frames(1);
  EXPECT_EQ(m().textureCount, 2);
  EXPECT_EQ(obj("Tile").get<MeshRenderer>()->material().texture, "tile/stripes");

  // No choice 4: refused, nothing saved.
  s.SelectTextu(4);
  EXPECT_EQ(e->prefs().getInt("textureCount", -1), 2);

  // After a reload the shop opens on the saved choice.
  e->loadSceneNow(kScene);
  openShop();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(theShop().currentimg[i].get()->color, i == 2 ? green : white) << i;
  EXPECT_EQ(obj("Canvas/ShopPanel/TextureShop/BalanceText").get<Text>()->text, "0");
  theShop().DoubleCoins();
  frames(1);
  EXPECT_EQ(money(), 200);
  EXPECT_EQ(obj("Canvas/ShopPanel/TextureShop/BalanceText").get<Text>()->text, "200");
}

}  // namespace

namespace {

// The hexa scene as built: a won level, No thanks once it shows, and the saved keys after.
TEST(WheelInHexaScene, WinThenNoThanksPaysThePrizeAndOpensLevelTwo) {
  Engine e;
  e.log.toStderr = false;
  ASSERT_TRUE(e.loadSceneNow(game::scenes::HexaGameName));
  e.frame(kDt);
  HexaLevelManager::current()->Oru_Win();
  GameObject* noThanks = e.findPath("Canvas/WinPanel/PrizeWheel/NoThanksButton");
  ASSERT_NE(noThanks, nullptr);
  for (int i = 0; i < 40 && !noThanks->activeInHierarchy(); ++i) e.frame(kDt);
  ASSERT_TRUE(noThanks->activeInHierarchy());
  EXPECT_EQ(e.findPath("Canvas/WinPanel/PrizeWheel/PrizeText")->get<Text>()->text.back(), ' ');
  noThanks->get<Button>()->click();
  e.frame(kDt);
  EXPECT_EQ(e.prefs().getInt("MoneyAmount", 0), 150);
  EXPECT_EQ(e.prefs().getInt("Level", 0), 2);
  EXPECT_EQ(e.prefs().getInt("maxSliderValue", 0), 20);
}

}  // namespace
