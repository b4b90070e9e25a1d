// The main menu: coins for videos only when the reward is earned, the store and hexa games
// behind the three-second loading screen (the hexa game only after its reward), a video
// that fails or is closed early handing the menu back, the quick start's five-second bar,
// and the hexa game's Home button landing here.
#include <nlohmann/json.hpp>

#include "engine/audio.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/shell/GameFacts.h"
#include "tests/shell_fixture.h"

using namespace velto;
using velto::testing::ShellRun;

namespace {

const std::string kLoading = "Canvas/Loading";
const std::string kSelection = "Canvas/Selection";
const std::string kHexaButton = "Canvas/Selection/Card/HexaButton";
const std::string kStoreButton = "Canvas/Selection/Card/StoreButton";

class Menu : public ShellRun {
 protected:
  // The menu with a rewarded video loaded (SDK start 0.5 s, load 1 s).
  void openMenu(ads::SdkConfig ads = {}) {
    launch("MainMenu", {}, ads);
    wait(2);
  }
  int coins() const { return e->prefs().getInt(game::keys::Money, 0); }
  int clicks() const { return events("sound", "name", "Button_click"); }
};

}  // namespace

TEST_F(Menu, CoinVideosPayOnlyAnEarnedReward) {
  struct Case { const char* button; const char* watch; bool fill; int gain; };
  const Case cases[] = {
      {"Canvas/MainMenu/Video100Button", "reward", true, 100},
      {"Canvas/MainMenu/Video200Button", "reward", true, 200},
      {"Canvas/MainMenu/Video100Button", "close", true, 0},   // closed before the reward
      {"Canvas/MainMenu/Video200Button", "reward", false, 0},  // nothing to show
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " " + c.watch);
    std::filesystem::remove(dir / "progress.db");
    ads::SdkConfig ads;
    ads.watch = c.watch == std::string("close") ? ads::SdkConfig::Watch::Close : ads::SdkConfig::Watch::Reward;
    ads.fill = c.fill;
    openMenu(ads);
    cmd({{"cmd", "pref_set"}, {"key", game::keys::Money}, {"int", 7}});
    click(c.button);
    EXPECT_EQ(clicks(), 1);  // at the press
    wait(0.5);
    EXPECT_EQ(coins(), 7 + c.gain);
    EXPECT_EQ(scene(), "MainMenu");
    EXPECT_FALSE(shown(kLoading));
    // The label follows the saved balance.
    EXPECT_EQ(cmd({{"cmd", "inspect"}, {"path", "Canvas/MainMenu/CoinPanel/CoinsText"}})["object"]["widgets"][0]["text"],
              std::to_string(7 + c.gain));
  }
}

TEST_F(Menu, TheStoreButtonLoadsTheStoreGameThreeSecondsLater) {
  openMenu();
  click("Canvas/MainMenu/PlayButton");
  EXPECT_TRUE(shown(kSelection));
  click(kStoreButton);
  const double pressed = e->time.time;
  EXPECT_EQ(clicks(), 2);
  EXPECT_TRUE(shown(kLoading));
  wait(2.9);
  EXPECT_EQ(scene(), "MainMenu");
  wait(0.2);
  if (SceneRegistry::find(game::scenes::StoreName)) {
    EXPECT_EQ(scene(), game::scenes::StoreName);
    EXPECT_NEAR(sceneTime(game::scenes::StoreName) - pressed, 3.0, 1.5 / 60);
  } else {
    // Not in this build: one error line, and the menu is usable again.
    EXPECT_EQ(scene(), "MainMenu");
    EXPECT_EQ(errors("scene \"Velto-Store-Game Play\" does not exist; staying in \"MainMenu\""), 1);
    EXPECT_FALSE(shown(kLoading));
    click("Canvas/Selection/Card/CloseButton");
    EXPECT_FALSE(shown(kSelection));
  }
}

TEST_F(Menu, TheHexaButtonOpensTheGameThreeSecondsAfterTheReward) {
  ads::SdkConfig ads;
  ads.showDuration = 1.0;  // the video runs a second before its reward
  openMenu(ads);
  click("Canvas/MainMenu/PlayButton");
  click(kHexaButton);
  EXPECT_EQ(clicks(), 1);  // no click at the press of the hexa button
  EXPECT_TRUE(shown(kLoading));
  wait(2.0);
  EXPECT_EQ(clicks(), 2);  // after PLAY's, the click that came with the reward
  ASSERT_EQ(soundTimes("Button_click").size(), 2u);
  const double rewardAt = soundTimes("Button_click")[1];
  wait(2.5);
  EXPECT_EQ(scene(), game::scenes::HexaGameName);
  EXPECT_NEAR(sceneTime(game::scenes::HexaGameName) - rewardAt, 3.0, 1.5 / 60);

  // Home in the hexa game lands on the menu, by build index 1.
  click("Canvas/StartPanel/PlayButton");
  click("Canvas/GamePanel/HomeButton");
  step();
  EXPECT_EQ(scene(), "MainMenu");
  EXPECT_EQ(e->activeSceneIndex(), 1);
}

TEST_F(Menu, AVideoThatIsNotShownOrClosedEarlyHandsTheMenuBack) {
  struct Case { const char* name; ads::SdkConfig ads; const char* network; };
  ads::SdkConfig closed, empty, broken;
  closed.watch = ads::SdkConfig::Watch::Close;
  closed.showDuration = 2.0;  // watched a while, then closed
  empty.fill = false;
  broken.showError = "simulated show failure";
  const Case cases[] = {
      {"closed early", closed, "local"},
      {"no fill", empty, "local"},
      {"show fails", broken, "local"},
      {"offline", {}, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openMenu(c.ads);
    cmd({{"cmd", "device"}, {"network", c.network}});
    click("Canvas/MainMenu/PlayButton");
    click(kHexaButton);
    EXPECT_TRUE(shown(kLoading));
    wait(3.0);
    EXPECT_FALSE(shown(kLoading));
    wait(4.0);
    EXPECT_EQ(scene(), "MainMenu");
    // The menu works: once videos can be shown again, a coin video pays.
    cmd({{"cmd", "device"}, {"network", "local"}});
    e->adsSdk().setConfig({});
    click("Canvas/Selection/Card/CloseButton");
    click("Canvas/MainMenu/Video100Button");  // nothing may be loaded yet: this starts a load
    wait(1.5);
    click("Canvas/MainMenu/Video100Button");
    wait(0.2);
    EXPECT_GE(coins(), 100);
    std::filesystem::remove(dir / "progress.db");
  }
}

TEST_F(Menu, TheQuickStartBarOpensTheHexaGameAfterAboutSixSeconds) {
  openMenu();
  click("Canvas/MainMenu/QuickPlayButton");
  const double start = e->time.time;
  EXPECT_FALSE(shown("Canvas/MainMenu"));
  EXPECT_TRUE(shown("Canvas/QuickLoading"));
  auto fill = [&] {
    return cmd({{"cmd", "inspect"}, {"path", "Canvas/QuickLoading/Bar/Fill"}})["object"]["widgets"][0]["fill"].get<double>();
  };
  double passedAt = -1;
  while (scene() == "MainMenu" && e->time.time - start < 10) {
    step();
    if (passedAt < 0 && scene() == "MainMenu" && fill() > 0.97) passedAt = e->time.time - start;
  }
  EXPECT_NEAR(passedAt, 4.85, 2.0 / 60);
  EXPECT_EQ(scene(), game::scenes::HexaGameName);
  EXPECT_NEAR(sceneTime(game::scenes::HexaGameName) - start, 5.85, 4.0 / 60);  // a frame each for the first fill, the call by name and the load
}

TEST_F(Menu, MutingInTheHexaGameCarriesToTheMenu) {
  launch("Hexa_Game");
  step();
  click("Canvas/StartPanel/PlayButton");
  click("Canvas/GamePanel/MuteButton");
  click("Canvas/GamePanel/HomeButton");
  step();
  ASSERT_EQ(scene(), "MainMenu");
  step();
  Json mute = cmd({{"cmd", "inspect"}, {"path", "Canvas/MainMenu/MuteButton"}})["object"];
  EXPECT_EQ(mute["widgets"][0]["sprite"], "icon/sound_off");
  EXPECT_TRUE(e->findPath("AudioManager/BackgroundMusic")->get<AudioSource>()->mute);
  click("Canvas/MainMenu/MuteButton");
  EXPECT_FALSE(e->prefs().hasKey(game::keys::Sound));
  EXPECT_FALSE(e->findPath("AudioManager/BackgroundMusic")->get<AudioSource>()->mute);
}
