// A rewarded video covers the game: while it is on screen no key or pointer reaches the
// hexa scene, and the reward earned at its end is paid.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/ads_sdk.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/widgets.h"
#include "game/hexa_level/HexaLevelManager.h"
#include "game/shell/GameFacts.h"

using namespace velto;
using game::HexaLevelManager;

namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr int kCoins = 100;       // enough for the hammer (50)
constexpr double kVideo = 2.0;    // s on screen

struct VideoModal : ::testing::Test {
  std::unique_ptr<Engine> e;
  int loads = 0;

  void launch() {
    e.reset();
    e = std::make_unique<Engine>(EngineConfig{});
    e->log.toStderr = false;
    ads::SdkConfig ads;
    ads.showDuration = kVideo;
    e->adsSdk().setConfig(ads);
    e->prefs().setInt("Level", 2);
    e->prefs().setInt("maxSliderValue", 20);
    e->prefs().setInt("MoneyAmount", kCoins);
    ASSERT_TRUE(e->loadSceneNow(game::scenes::HexaGameName));
    frames(180);  // the ad service starts and loads a video
    loads = 0;
    e->addEventListener([this](const Json& j) { loads += j.value("event", "") == "scene"; });
  }
  void frames(int n) { for (int i = 0; i < n; ++i) e->frame(kDt); }
  HexaLevelManager& m() { return *HexaLevelManager::current(); }
  int money() { return e->prefs().getInt("MoneyAmount", 0); }
  Vec2 centreOf(const char* path) {
    Vec4 r = e->findPath(path)->get<RectTransform>()->screenRect(e->screenSize);
    return {r.x + r.z / 2, r.y + r.w / 2};
  }
  void pointer(Input::PointerAction a, Vec2 p) {
    e->input.queuePointer(a, p.x, p.y);
    frames(1);
  }
  void startVideo() {
    e->findPath("Canvas/GamePanel/BoosterBar/DoubleCoins")->get<Button>()->click();
    frames(2);
  }
};

constexpr const char* kHammerButton = "Canvas/GamePanel/BoosterBar/HammerCoins";

}  // namespace

TEST_F(VideoModal, NoKeyOrPointerReachesTheGameWhileTheVideoIsOnScreen) {
  struct Case {
    const char* name;
    std::function<void(VideoModal&)> before;  // while the game is still in front
    std::function<void(VideoModal&)> during;  // while the video is on screen
  };
  const Case cases[] = {
      {"R (reload the level)", {}, [](VideoModal& t) { t.e->input.queueKey("R"); t.frames(1); }},
      {"P (delete the saved progress)", {}, [](VideoModal& t) { t.e->input.queueKey("P"); t.frames(1); }},
      {"a tap on the hammer button", {},
       [](VideoModal& t) {
         Vec2 p = t.centreOf(kHammerButton);
         t.pointer(Input::PointerAction::Down, p);
         t.pointer(Input::PointerAction::Up, p);
       }},
      {"a press on the hammer button held into the video",
       [](VideoModal& t) { t.pointer(Input::PointerAction::Down, t.centreOf(kHammerButton)); },
       [](VideoModal& t) {
         EXPECT_FALSE(t.e->input.pointerHeld());  // cancelled when the video took the screen
         t.pointer(Input::PointerAction::Up, t.centreOf(kHammerButton));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    launch();
    if (c.before) c.before(*this);
    startVideo();
    ASSERT_TRUE(e->adsSdk().showing());
    c.during(*this);
    ASSERT_TRUE(e->adsSdk().showing());
    frames(static_cast<int>(kVideo / kDt) + 30);
    EXPECT_FALSE(e->adsSdk().showing());
    EXPECT_EQ(loads, 0);
    EXPECT_FALSE(m().isHammer);
    EXPECT_EQ(e->prefs().getInt("Level", 0), 2);
    EXPECT_EQ(money(), kCoins + 200);  // the reward is paid
  }
  // Once the video is gone, the game has its keys again.
  e->input.queueKey("R");
  frames(2);
  EXPECT_EQ(loads, 1);
}
