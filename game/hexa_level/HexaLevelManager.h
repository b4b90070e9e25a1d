// The hexa level manager: one level per scene load — goal and progress bar, win and defeat,
// coin display, tile texture in force, leaving operations, developer keys and the boosters
// (hammer, reserve tiles, double coins, skip level).
#pragma once
#include <string>
#include <vector>

#include "engine/component_names.h"
#include "engine/engine.h"
#include "game/shell/SingleInstance.h"

namespace velto::game {

class HexaLevelManager : public Behaviour<HexaLevelManager>, public SingleInstance<HexaLevelManager> {
  VELTO_CLASS_NAMED(HexaLevelManager, "Hexa_GameManager")
 public:

  Ref<GameObject> retryPanel;
  Ref<GameObject> winPanel;
  Ref<GameObject> startPanel;
  Ref<GameObject> gamePanel;
  /// Booster bar; hidden while the hammer is armed.
  Ref<GameObject> Alltool;
  /// Hint shown while the hammer is armed.
  Ref<GameObject> Hit;
  Ref<GameObject> shoppanel;
  // Prize wheel, its button, the skip-level button and the shop's double-coins button:
  // their visibility belongs to the scene.
  Ref<GameObject> Spinwheel;
  Ref<GameObject> spinbtn;
  Ref<GameObject> skip_adbnt;
  Ref<GameObject> shopdouble;
  Ref<Text> sliderValueText;
  Ref<Text> maxValueText;
  Ref<Text> levelText;
  Ref<Text> Coinstxt;
  /// The balance: the saved key, read now (the level manager keeps no copy).
  int Coins() const;
  /// Look of a free ground cell under a dragged stack / of a free ground cell.
  MaterialPtr selectedGroundMat;
  MaterialPtr groundMat;
  /// The progress bar; its maximum is the goal.
  Ref<Slider> slider;
  int levelNo = 1;
  std::vector<Color> bgColors;
  MaterialPtr bgMat;
  /// Tiles of the clear about to raise the bar; written by the board before each raise.
  float incrementAmount = 0;
  /// Seconds of one animated fill.
  float sliderIncreaseTime = 0.5f;
  /// The fill that is running, if any.
  RoutineHandle smoothIncreaseCoroutine;
  bool win = false;
  /// Play is allowed: the board takes drops only while this is true.
  bool Startgame = false;
  /// The win prize before the prize wheel multiplies it.
  int winPrize = 0;
  /// Tile texture in force, copied every frame from the saved choice.
  int textureCount = 0;
  /// The goal: cleared tiles that fill the bar in this level.
  int maxSliderValue = 10;
  bool isHammer = false;
  bool is_change = false;
  bool is_tiles = false;
  // Booster buttons, labels, reserve tiles and prices.
  Ref<GameObject> hammerCoins;
  Ref<GameObject> hammerAd;
  Ref<Text> Hammers;
  Ref<Text> til;
  Ref<GameObject> TilesPrice;
  Ref<GameObject> TilesaAD;
  std::vector<Ref<GameObject>> tiles;
  int hammer = 50;
  int tiler = 50;

  void onCreate() override;
  void onStart() override;
  void onUpdate() override;

  // Reported by the board.
  void Oru_IncreaseLevelSlider();
  void Oru_Retry();
  // Leaving the level and the buttons.
  void Oru_Next();
  void Oru_StartGame();
  void Oru_Reload();
  void Oru_Home();
  void Oru_OpenScene(int index);
  void Oru_SoundToggle();
  void Shop(bool a);
  void Show_Scene();
  // Boosters: each of the first two picks the coin or the video path by itself.
  void Hammer();
  void addTile();
  void DoubleCoins_Ad();
  void skiplev();
  // Reward call-backs of the boosters' videos, and what they call by name.
  void HammerReward();
  void Reward_1();
  void TilesReward();
  void Reward_2();
  void DoubleCoins();
  // Called by name or as call-backs.
  void Oru_InvokeWinGame();
  void Oru_InvokeRetryGame();
  void By_invok();
  void First_play();
  void Oru_Win();
  /// One animated fill of the bar from its current value to `targetValue`.
  Routine Oru_SmoothIncreaseSlider(float targetValue);

  static void reflect(auto& c) {
    using M = HexaLevelManager;
    // Before the tiles: they wear the texture it reads from the saved store this frame.
    c.order(kOrderInput)
        .field("retryPanel", &M::retryPanel)
        .field("winPanel", &M::winPanel)
        .field("startPanel", &M::startPanel)
        .field("gamePanel", &M::gamePanel)
        .field("Alltool", &M::Alltool)
        .field("Hit", &M::Hit)
        .field("shoppanel", &M::shoppanel)
        .field("Spinwheel", &M::Spinwheel)
        .field("spinbtn", &M::spinbtn)
        .field("skip_adbnt", &M::skip_adbnt)
        .field("shopdouble", &M::shopdouble)
        .field("sliderValueText", &M::sliderValueText)
        .field("maxValueText", &M::maxValueText)
        .field("levelText", &M::levelText)
        .field("Coinstxt", &M::Coinstxt)
        .readout("Coins", [](const M& m) { return m.Coins(); })
        .field("selectedGroundMat", &M::selectedGroundMat)
        .field("groundMat", &M::groundMat)
        .field("slider", &M::slider)
        .field("levelNo", &M::levelNo)
        .field("bgColors", &M::bgColors)
        .field("bgMat", &M::bgMat)
        .field("incrementAmount", &M::incrementAmount)
        .field("sliderIncreaseTime", &M::sliderIncreaseTime)
        .readout("smoothIncreaseCoroutine", [](const M& m) { return static_cast<bool>(m.smoothIncreaseCoroutine); })
        .field("win", &M::win)
        .field("Startgame", &M::Startgame)
        .field("lvel", &M::winPrize)
        .field("textureCount", &M::textureCount)
        .field("maxSliderValue", &M::maxSliderValue)
        .field("isHammer", &M::isHammer)
        .field("is_change", &M::is_change)
        .field("is_tiles", &M::is_tiles)
        .field("hammerCoins", &M::hammerCoins)
        .field("hammerAd", &M::hammerAd)
        .field("Hammers", &M::Hammers)
        .field("til", &M::til)
        .field("TilesPrice", &M::TilesPrice)
        .field("TilesaAD", &M::TilesaAD)
        .field("tiles", &M::tiles)
        .field("hammer", &M::hammer)
        .field("tiler", &M::tiler)
        .op("Oru_IncreaseLevelSlider", &M::Oru_IncreaseLevelSlider)
        .op("Oru_Retry", &M::Oru_Retry)
        .op("Oru_Next", &M::Oru_Next)
        .op("Oru_StartGame", &M::Oru_StartGame)
        .op("Oru_Reload", &M::Oru_Reload)
        .op("Oru_Home", &M::Oru_Home)
        .op("Oru_OpenScene", &M::Oru_OpenScene)
        .op("Oru_SoundToggle", &M::Oru_SoundToggle)
        .op("Shop", &M::Shop)
        .op("Show_Scene", &M::Show_Scene)
        .op("Hammer", &M::Hammer)
        .op("addTile", &M::addTile)
        .op("DoubleCoins_Ad", &M::DoubleCoins_Ad)
        .op("skiplev", &M::skiplev)
        .op("HammerReward", &M::HammerReward)
        .op("Reward_1", &M::Reward_1)
        .op("TilesReward", &M::TilesReward)
        .op("Reward_2", &M::Reward_2)
        .op("DoubleCoins", &M::DoubleCoins)
        .op("Oru_InvokeWinGame", &M::Oru_InvokeWinGame)
        .op("Oru_InvokeRetryGame", &M::Oru_InvokeRetryGame)
        .op("By_invok", &M::By_invok)
        .op("First_play", &M::First_play)
        .op("Oru_Win", &M::Oru_Win)
        .op("Oru_SmoothIncreaseSlider", &M::beginFill);
  }

 private:
  /// Starts a fill towards `targetValue` and keeps its handle (the by-name form of the fill).
  void beginFill(float targetValue);
  /// Every-frame refresh of the booster buttons against the balance.
  void refreshBoosterButtons();
  void growIn(const Ref<GameObject>& panel);
  void playSound(const char* name);
  /// Shows one reserve tile chosen at random and drops it from `tiles`; false when none is left.
  bool revealReserveTile();
  /// Hides the booster bar and shows the hint: the next tap on a placed stack removes it.
  void armHammer();
  /// Hands a rewarded request to the ad service; without a service nothing happens.
  void requestVideo(void (HexaLevelManager::*reward)());

  /// Target of the running fill; handed on when a new clear cuts it short.
  float fillTarget_ = 0;
  /// Oru_Next has saved the next level in this load.
  bool advanced_ = false;
};

}  // namespace velto::game
