// Hexa level flow: labels and the start panel, the progress bar's fill, win and defeat,
// leaving operations, developer keys, and the saved progress they move.
#include <gtest/gtest.h>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/rendering.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/widgets.h"
#include "tests/script_driver.h"

#ifndef VELTO_PLAY_SEEDS
#define VELTO_PLAY_SEEDS 7, 11, 23, 42, 99, 1, 2, 3, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 16, 17
#endif

#include <memory>

#include <nlohmann/json.hpp>

#include "engine/ads_sdk.h"
#include "engine/automation.h"
#include "engine/engine.h"
#include "game/hexa_board/StackDragController.h"
#include "game/hexa_board/TileStack.h"
#include "game/hexa_level/HexaLevelManager.h"
#include "game/shell/HexaAudioManager.h"
#include "game/shell/GameFacts.h"
#include "scenes/hexa_game.h"
#include "scenes/hexa_game_ui.h"
#include "scenes/hexa_ui_values.h"

using namespace velto;
using game::HexaLevelManager;

namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr const char* kFixtureScene = "HexaLevelTest";

// Stands in for the board's scene builder while the real one is not there: the manager,
// its ground materials and the interface, in the same order.
const SceneRegistrar fixtureScene{{kFixtureScene, 902, [](Engine& e) {
                                     auto* m = e.create("Hexa_GameManager")->add<HexaLevelManager>();
                                     m->groundMat = makeMaterial(Color::rgb(200, 200, 200));
                                     m->selectedGroundMat = makeMaterial(Color::rgb(120, 220, 120));
                                     scenes::buildHexaUi(e, *m);
                                   }}};
const char* hexaScene() { return SceneRegistry::find(game::scenes::HexaGameName) ? game::scenes::HexaGameName : kFixtureScene; }

struct Sound {
  std::string name;
  double time;
};

struct HexaLevel : ::testing::Test {
  std::unique_ptr<Engine> e;
  std::vector<Sound> sounds;  // effects of the hexa sound manager

  void SetUp() override { fresh(); }
  /// A new launch with an empty save (one engine at a time).
  void fresh() {
    e.reset();
    sounds.clear();
    e = std::make_unique<Engine>();
    e->log.toStderr = false;
    e->addEventListener([this](const Json& j) {
      if (j["event"] == "sound" && j["manager"] == "Hexa_AudioManager") sounds.push_back({j["name"], j["time"]});
    });
  }
  void load() { ASSERT_TRUE(e->loadSceneNow(hexaScene())); }
  void frames(int n) { for (int i = 0; i < n; ++i) e->frame(kDt); }
  void seconds(double s) { frames(static_cast<int>(s / kDt + 0.5)); }
  HexaLevelManager& m() { return *HexaLevelManager::current(); }
  Slider& bar() { return *m().slider.get(); }
  GameObject& obj(const char* path) {
    GameObject* o = e->findPath(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }
  bool shown(const char* path) { return obj(path).activeInHierarchy(); }
  void click(const char* path) { obj(path).get<Button>()->click(); }
  /// The board's report of a clear of `tiles` tiles.
  void clearTiles(float tiles) {
    m().incrementAmount = tiles;
    m().Oru_IncreaseLevelSlider();
  }
  /// Frames until no fill runs (bounded).
  void finishFill() {
    for (int i = 0; i < 600 && m().smoothIncreaseCoroutine; ++i) frames(1);
  }
  int count(const std::string& sound) const {
    int n = 0;
    for (auto& s : sounds) n += s.name == sound;
    return n;
  }
  void savedProgress(int level, int goal, int coins = 0) {
    e->prefs().setInt("Level", level);
    e->prefs().setInt("maxSliderValue", goal);
    e->prefs().setInt("MoneyAmount", coins);
  }
};

}  // namespace

TEST_F(HexaLevel, FirstLaunchShowsDefaultsAndWaitsForPlay) {
  load();
  frames(1);
  EXPECT_EQ(e->time.targetFrameRate, 60);
  EXPECT_EQ(m().levelText.get()->text, "Level 1");
  EXPECT_EQ(m().Coinstxt.get()->text, "0");
  EXPECT_EQ(m().maxValueText.get()->text, "10");
  EXPECT_EQ(bar().maxValue, 10);
  EXPECT_FALSE(shown("Canvas/ShopPanel"));
  EXPECT_FALSE(shown("Canvas/GamePanel/HammerHint"));

  frames(60);  // the start panel waits for its button
  EXPECT_TRUE(shown("Canvas/StartPanel"));
  EXPECT_FALSE(shown("Canvas/GamePanel"));
  EXPECT_FALSE(m().Startgame);

  click("Canvas/StartPanel/PlayButton");
  EXPECT_FALSE(shown("Canvas/StartPanel"));
  EXPECT_TRUE(shown("Canvas/GamePanel"));
  EXPECT_TRUE(m().Startgame);
  for (const char* key : {"Level", "maxSliderValue", "MoneyAmount"})  // playing alone saves nothing
    EXPECT_FALSE(e->prefs().hasKey(key)) << key;
}

TEST_F(HexaLevel, SavedLevelSkipsStartPanelAndLabelsFollowTheStore) {
  savedProgress(2, 20, 345);
  load();
  EXPECT_FALSE(m().Startgame);  // creation: play not yet allowed
  frames(1);
  EXPECT_TRUE(m().Startgame);
  EXPECT_FALSE(shown("Canvas/StartPanel"));
  EXPECT_TRUE(shown("Canvas/GamePanel"));
  EXPECT_EQ(m().levelText.get()->text, "Level 2");
  EXPECT_EQ(m().maxValueText.get()->text, "20");
  EXPECT_EQ(m().Coinstxt.get()->text, "345");

  // Any writer of the balance or the texture choice shows within one frame.
  e->prefs().setInt("MoneyAmount", 1200);
  e->prefs().setInt("textureCount", 3);
  frames(1);
  EXPECT_EQ(m().Coins(), 1200);
  EXPECT_EQ(m().Coinstxt.get()->text, "1200");
  EXPECT_EQ(m().textureCount, 3);
}

TEST_F(HexaLevel, FillToGoalWinsAndTheWinPanelGrowsInASecondLater) {
  load();
  frames(1);
  click("Canvas/StartPanel/PlayButton");
  const float fillTime = scenes::hexa_ui::kSliderIncreaseTime;
  ASSERT_GT(fillTime, 0);

  clearTiles(10);
  float last = bar().value;
  int lastShown = 0;
  const double start = e->time.time;
  while (m().smoothIncreaseCoroutine) {
    ASSERT_LT(e->time.time - start, fillTime + 0.1);
    frames(1);
    EXPECT_GE(bar().value, last);  // counts up, never back
    last = bar().value;
    int shownValue = std::stoi(m().sliderValueText.get()->text);
    EXPECT_GE(shownValue, lastShown);
    lastShown = shownValue;
  }
  const double fillEnd = e->time.time;
  EXPECT_NEAR(fillEnd - start, fillTime, 2 * kDt);
  EXPECT_EQ(bar().value, 10);
  EXPECT_EQ(m().sliderValueText.get()->text, "10");
  EXPECT_TRUE(m().win);
  EXPECT_FALSE(m().Startgame);  // no more drops
  EXPECT_EQ(m().winPrize, 150);

  seconds(0.9);
  EXPECT_EQ(count("Win"), 0);
  EXPECT_FALSE(shown("Canvas/WinPanel"));
  seconds(0.2);
  ASSERT_EQ(count("Win"), 1);
  EXPECT_NEAR(sounds.back().time - fillEnd, 1.0, 1.5 * kDt);
  ASSERT_TRUE(shown("Canvas/WinPanel"));
  EXPECT_LT(obj("Canvas/WinPanel").localScale().x, 1);  // still growing
  seconds(0.5);
  EXPECT_FLOAT_EQ(obj("Canvas/WinPanel").localScale().x, 1);

  // A second win report is ignored: the prize grows once per load.
  m().Oru_Win();
  clearTiles(5);  // bar already full: a fill to the same maximum, a win that is ignored
  seconds(2);
  EXPECT_EQ(m().winPrize, 150);
  EXPECT_EQ(count("Win"), 1);
}

// Clears arriving one after another; `cutAt` > 0 sends the next clear while the previous
// fill has shown only that much.
struct FillCase {
  const char* name;
  int goal;
  std::vector<float> clears;
  float cutAt;
  float end;
  bool wins;
};

TEST_F(HexaLevel, FillsAreCappedAndACutShortFillLosesNoTiles) {
  const FillCase cases[] = {
      {"capped: 8 of 20 plus 14 ends at 20 and wins", 20, {8, 14}, 0, 20, true},
      {"cut at 4 of 30: the second 10 still counts", 30, {10, 10}, 4, 20, false},
      {"cut at 4 of 20: two clears of 10 win", 20, {10, 10}, 4, 20, true},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    savedProgress(2, c.goal);
    load();
    frames(1);
    for (size_t i = 0; i < c.clears.size(); ++i) {
      clearTiles(c.clears[i]);
      if (i + 1 == c.clears.size()) break;
      if (c.cutAt > 0) {
        while (bar().value < c.cutAt) frames(1);
        EXPECT_LT(bar().value, c.clears[i]);  // really cut short
      } else {
        finishFill();
      }
    }
    // The last fill picks up where the bar stands: it never drops back.
    float last = bar().value;
    while (m().smoothIncreaseCoroutine) {
      frames(1);
      EXPECT_GE(bar().value, last);
      last = bar().value;
    }
    EXPECT_EQ(bar().value, c.end);
    EXPECT_LE(bar().value, bar().maxValue);
    EXPECT_EQ(m().win, c.wins);
  }
}

TEST_F(HexaLevel, DefeatShowsRetryASecondLaterButNeverAfterAWin) {
  savedProgress(2, 20);
  load();
  frames(1);
  m().Oru_Retry();  // the board found no free cell
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].name, "Click");
  const double reported = e->time.time;
  seconds(0.9);
  EXPECT_FALSE(shown("Canvas/RetryPanel"));
  seconds(0.2);
  ASSERT_EQ(count("Retry"), 1);
  EXPECT_NEAR(sounds.back().time - reported, 1.0, 1.5 * kDt);
  EXPECT_TRUE(shown("Canvas/RetryPanel"));
  EXPECT_TRUE(m().Startgame);  // defeat does not switch play off
  seconds(0.5);
  EXPECT_FLOAT_EQ(obj("Canvas/RetryPanel").localScale().x, 1);

  // A won level cannot be lost afterwards.
  e->loadScene(e->activeSceneIndex());
  frames(2);  // reloaded, then its first frame
  sounds.clear();
  clearTiles(20);
  finishFill();
  ASSERT_TRUE(m().win);
  m().Oru_Retry();
  seconds(2);
  EXPECT_EQ(count("Click"), 0);
  EXPECT_EQ(count("Retry"), 0);
  EXPECT_FALSE(shown("Canvas/RetryPanel"));
  EXPECT_TRUE(shown("Canvas/WinPanel"));
}

TEST_F(HexaLevel, LeavingButtonsSaveAndReloadTheRightLevel) {
  struct Case {
    const char* button;  // nullptr: Oru_Next, as the prize wheel and the skip video call it
    int level, goal;
  };
  const Case cases[] = {
      {nullptr, 4, 40},
      {"Canvas/WinPanel/Card/ReplayButton", 3, 30},
      {"Canvas/RetryPanel/Card/ReplayButton", 3, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button ? c.button : "Oru_Next");
    fresh();
    savedProgress(3, 30);
    load();
    frames(1);
    Ref<HexaLevelManager> before = HexaLevelManager::current();
    if (c.button) {
      click(c.button);
    } else {
      m().Oru_Next();
      EXPECT_EQ(count("Click"), 1);
    }
    EXPECT_EQ(e->prefs().getInt("Level"), c.level);
    EXPECT_EQ(e->prefs().getInt("maxSliderValue"), c.goal);
    frames(1);  // the scene reloads at the end of the frame
    EXPECT_FALSE(before);
    EXPECT_EQ(e->activeSceneName(), hexaScene());
    frames(1);
    EXPECT_EQ(m().levelText.get()->text, "Level " + std::to_string(c.level));
    EXPECT_EQ(m().maxValueText.get()->text, std::to_string(c.goal));
  }
}

TEST_F(HexaLevel, NextTwiceInOneFrameAdvancesOnce) {
  savedProgress(3, 30);
  load();
  frames(1);
  m().Oru_Next();
  m().Oru_Next();
  EXPECT_EQ(count("Click"), 1) << "the second call does nothing";
  EXPECT_EQ(e->prefs().getInt("Level"), 4);
  EXPECT_EQ(e->prefs().getInt("maxSliderValue"), 40);
}

TEST_F(HexaLevel, DeveloperKeys) {
  savedProgress(5, 50, 99);
  load();
  frames(1);

  e->input.queueKey("L");
  frames(1);
  EXPECT_EQ(e->prefs().getInt("Level"), 6);
  EXPECT_EQ(e->prefs().getInt("maxSliderValue"), 50);
  EXPECT_EQ(m().levelText.get()->text, "Level 5");  // until the next load

  e->input.queueKey("R");
  frames(2);
  EXPECT_EQ(m().levelText.get()->text, "Level 6");
  EXPECT_EQ(m().maxValueText.get()->text, "50");

  e->time.timeScale = 0.25;
  e->input.queueKey("T");
  frames(1);
  EXPECT_EQ(e->time.timeScale, 1);

  e->input.queueKey("P");
  frames(1);
  EXPECT_TRUE(e->prefs().all().empty());
  e->input.queueKey("R");
  frames(2);
  EXPECT_EQ(m().levelText.get()->text, "Level 1");
  EXPECT_EQ(m().maxValueText.get()->text, "10");
  EXPECT_EQ(m().Coinstxt.get()->text, "0");
  EXPECT_TRUE(shown("Canvas/StartPanel"));
}

TEST_F(HexaLevel, MuteButtonMutesOnlyTheMusicAndIsSaved) {
  load();
  frames(1);
  click("Canvas/StartPanel/PlayButton");
  auto& audio = *game::HexaAudioManager::current();
  click("Canvas/GamePanel/MuteButton");
  EXPECT_EQ(count("Click"), 1);
  EXPECT_TRUE(e->prefs().hasKey("Sound"));
  EXPECT_TRUE(audio.bgAudioSource.get()->mute);
  EXPECT_TRUE(audio.bgAudioSource.get()->loop);
  EXPECT_FALSE(audio.audioSource.get()->mute);
  EXPECT_EQ(obj("Canvas/GamePanel/MuteButton").get<Image>()->sprite, scenes::hexa_ui::kSoundOffSprite);

  // The next load comes up muted.
  e->loadScene(e->activeSceneIndex());
  frames(1);
  EXPECT_TRUE(game::HexaAudioManager::current()->bgAudioSource.get()->mute);
  EXPECT_EQ(obj("Canvas/GamePanel/MuteButton").get<Image>()->sprite, scenes::hexa_ui::kSoundOffSprite);
  m().Oru_SoundToggle();
  EXPECT_FALSE(e->prefs().hasKey("Sound"));
  EXPECT_EQ(obj("Canvas/GamePanel/MuteButton").get<Image>()->sprite, scenes::hexa_ui::kSoundOnSprite);
}

TEST_F(HexaLevel, EverySoundOfTheSceneHasAClip) {
  load();
  auto& audio = *game::HexaAudioManager::current();
  for (const char* name : {"Click", "Win", "Retry", "TilePlace", "TileDestroy", "WifiError", "Buy"}) {
    sounds.clear();
    audio.Play(name);
    ASSERT_EQ(sounds.size(), 1u) << name;
    EXPECT_EQ(sounds[0].name, name);
  }
  EXPECT_FALSE(audio.bgAudioSource.get()->clip.name.empty());
}

TEST_F(HexaLevel, StoreGameOnlyThroughAnEarnedReward) {
  struct Case {
    const char* name;
    bool fill;
    bool opens;
  };
  const Case cases[] = {{"no video to show: the player stays", false, false},
                        {"reward earned: the store opens 0.1 s later", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    ads::SdkConfig cfg;
    cfg.fill = c.fill;
    e->adsSdk().setConfig(cfg);
    savedProgress(2, 20);
    load();
    seconds(3);  // the ad service starts and loads (or finds nothing)
    click("Canvas/GamePanel/StoreButton");
    EXPECT_EQ(count("Click"), 1);
    for (int i = 0; i < 120 && !m().isInvoking("First_play"); ++i) frames(1);
    if (!c.opens) {
      seconds(2);
      EXPECT_EQ(e->activeSceneName(), hexaScene());
      continue;
    }
    ASSERT_TRUE(m().isInvoking("First_play"));
    seconds(0.05);
    EXPECT_EQ(e->activeSceneName(), hexaScene());
    seconds(0.1);
    EXPECT_EQ(e->activeSceneName(), game::scenes::StoreName);
  }
}

// Played as a player would, through the automation interface: from a fresh save, drop
// offered stacks (next to a stack of the same top colour when there is one) until the bar
// fills; then the prize wheel's decline opens the next level with its goal.
class HexaLevelPlay : public ::testing::TestWithParam<uint64_t> {};

TEST_P(HexaLevelPlay, AFreshSaveIsWonByDroppingStacksAndTheNextLoadShowsTheNextLevel) {
  if (!SceneRegistry::find(game::scenes::HexaGameName)) GTEST_SKIP() << "the board's scene is not built in";
  Engine e(EngineConfig{.seed = GetParam()});
  e.log.toStderr = false;
  velto::testing::ScriptDriver script(e);
  std::vector<Json>& out = script.out;
  auto ok = [&](const Json& cmd) { return script.ok(cmd); };
  auto text = [&](const char* path) {
    Json r = ok({{"cmd", "inspect"}, {"path", path}});
    for (auto& w : r["object"]["widgets"])
      if (w["kind"] == "text") return w["text"].get<std::string>();
    return std::string();
  };
  ASSERT_TRUE(e.loadSceneNow(game::scenes::HexaGameName));
  ok({{"cmd", "step"}, {"frames", 1}});
  ok({{"cmd", "click"}, {"path", "Canvas/StartPanel/PlayButton"}});

  auto* m = HexaLevelManager::current();
  auto drop = [&](GameObject* stack, GameObject* cell) {
    Json from = ok({{"cmd", "screen_point"}, {"path", stack->path()}});
    // The stack follows the pointer at its own screen depth: aim where that point lies above the cell.
    Camera* cam = e.mainCamera();
    Vec3 c = cam->gameObject().position(), f = cam->gameObject().forward();
    const float depth = from["z"].get<float>();
    Vec3 p = cell->position();
    float y = c.y + (depth - (p.x - c.x) * f.x - (p.z - c.z) * f.z) / f.y;
    Vec3 to = cam->worldToScreen({p.x, y, p.z}, e.screenSize);
    const float fx = from["x"].get<float>(), fy = from["y"].get<float>();
    ok({{"cmd", "pointer"}, {"action", "down"}, {"x", fx}, {"y", fy}});
    ok({{"cmd", "step"}, {"frames", 2}});
    for (int i = 1; i <= 8; ++i) {
      float t = static_cast<float>(i) / 8;
      ok({{"cmd", "pointer"}, {"action", "move"}, {"x", fx + (to.x - fx) * t}, {"y", fy + (to.y - fy) * t}});
      ok({{"cmd", "step"}, {"frames", 1}});
    }
    ok({{"cmd", "pointer"}, {"action", "up"}, {"x", to.x}, {"y", to.y}});
    ok({{"cmd", "step"}, {"frames", 1}});
  };

  int drops = 0;
  for (; drops < 80 && !m->win; ++drops) {
    // Wait until the board has settled and offers draggable stacks again.
    std::vector<game::StackDragController*> offered;
    for (int i = 0; i < 80 && offered.empty() && !m->win; ++i) {
      ok({{"cmd", "wait"}, {"seconds", 0.25}});
      offered = e.findAll<game::StackDragController>();
    }
    if (m->win) break;
    if (offered.empty()) {
      bool lost = false;
      for (auto& j : out) lost |= j.value("event", "") == "sound" && j.value("name", "") == "Retry";
      ADD_FAILURE() << "no stack was offered within 20 s after drop " << drops << (lost ? " (lost)" : " (still moving)");
      break;
    }
    // Best move: the offered stack and free cell with the most same-colour placed neighbours.
    GameObject* bestStack = nullptr;
    GameObject* bestCell = nullptr;
    int bestScore = -1;
    std::vector<game::TileStack*> placed;
    for (auto* h : e.findAll<game::TileStack>())
      if (h->groundTile.get()) placed.push_back(h);
    for (auto* ctl : offered) {
      auto* holder = ctl->owner()->get<game::TileStack>();
      if (!holder) continue;
      for (GameObject* cell : e.findAllWithTag("GroundTile")) {
        int score = 0;
        for (auto* h : placed)
          if (distance(h->groundTile.get()->position(), cell->position()) < 1.1f * scenes::hexa::kCellSpacing &&
              h->topColorId() == holder->topColorId())
            score += 1 + static_cast<int>(h->tiles.size());
        if (score > bestScore) {
          bestScore = score;
          bestStack = ctl->owner();
          bestCell = cell;
        }
      }
    }
    if (!bestCell) break;  // no free cell: lost
    drop(bestStack, bestCell);
  }
  ASSERT_TRUE(m->win) << "not won after " << drops << " drops";
  ok({{"cmd", "wait"}, {"seconds", 1.6}});
  EXPECT_TRUE(ok({{"cmd", "inspect"}, {"path", "Canvas/WinPanel"}})["object"]["visible"].get<bool>());

  // Decline the wheel (its button shows after a delay): the prize is paid, the next level saved.
  for (int i = 0; i < 40 && !ok({{"cmd", "inspect"}, {"path", "Canvas/WinPanel/PrizeWheel/NoThanksButton"}})["object"]["visible"].get<bool>(); ++i)
    ok({{"cmd", "wait"}, {"seconds", 0.25}});
  ok({{"cmd", "click"}, {"path", "Canvas/WinPanel/PrizeWheel/NoThanksButton"}});
  ok({{"cmd", "step"}, {"frames", 2}});
  EXPECT_EQ(text("Canvas/GamePanel/LevelText"), "Level 2");
  EXPECT_EQ(text("Canvas/GamePanel/ProgressBar/MaxValueText"), "20");
  EXPECT_EQ(text("Canvas/GamePanel/CoinPanel/CoinsText"), "150");
  EXPECT_FALSE(ok({{"cmd", "inspect"}, {"path", "Canvas/StartPanel"}})["object"]["visible"].get<bool>());
}

// Several seeds: every one of these boards must settle after each drop and be winnable.
INSTANTIATE_TEST_SUITE_P(Seeds, HexaLevelPlay, ::testing::Values(VELTO_PLAY_SEEDS));
