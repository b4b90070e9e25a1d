// The main menu's controller: the game-selection panel, both games behind a three-second
// loading screen (the hexa game only after a rewarded video), and coins for videos.
#pragma once
#include "engine/engine.h"
#include "game/shell/SingleInstance.h"

namespace velto::game {

class MenuController : public Behaviour<MenuController>, public SingleInstance<MenuController> {
  VELTO_CLASS_NAMED(MenuController, "Levelloader")
 public:
  /// The loading screen shown while a game scene is being opened.
  Ref<GameObject> Loading;
  /// Part of the loading screen's picture; no operation uses it.
  Ref<GameObject> loadingCircle;
  /// The game-selection panel.
  Ref<GameObject> Selection;
  /// Not used by any operation (the connectivity watcher runs the no-internet panel).
  Ref<GameObject> NoInternetPanel;

  /// Seconds the loading screen stays before a game opens.
  static constexpr float kLoadingSeconds = 3.0f;
  /// Coins for the two coin videos.
  static constexpr int kSmallReward = 100;
  static constexpr int kLargeReward = 200;
  /// Seconds (unscaled) the hexa button's loading screen waits with no video on screen
  /// and no reward before it gives the menu back.
  float videoGrace = 0.5f;

  void onCreate() override { claimInstance(); }
  void onUpdate() override;

  void Selection_on();
  /// Closes the game-selection panel (its close button).
  void Selection_off();
  void Audio();
  void ShowRewardVideo3k();
  void ShowRewardVideo5k();
  void Reward3k();
  void Reward5k();
  void PlayButton();
  void ShowReward_nextsene();
  void Move_nextscene();
  Routine LoadGame();
  Routine LoadGame1();

  static void reflect(auto& c) {
    using L = MenuController;
    c.field("Loading", &L::Loading)
        .field("loadingCircle", &L::loadingCircle)
        .field("Selection", &L::Selection)
        .field("NoInternetPanel", &L::NoInternetPanel)
        .readout("instance", [](const L&) { return Ref<L>(current()); })
        .field("videoGrace", &L::videoGrace)
        .readout("waitingForVideo", [](const L& l) { return l.waitingForVideo_; })
        .op("Selection_on", &L::Selection_on)
        .op("Selection_off", &L::Selection_off)
        .op("Audio", &L::Audio)
        .op("ShowRewardVideo3k", &L::ShowRewardVideo3k)
        .op("ShowRewardVideo5k", &L::ShowRewardVideo5k)
        .op("Reward3k", &L::Reward3k)
        .op("Reward5k", &L::Reward5k)
        .op("PlayButton", &L::PlayButton)
        .op("ShowReward_nextsene", &L::ShowReward_nextsene)
        .op("Move_nextscene", &L::Move_nextscene);
  }

 private:
  void requestVideo(void (MenuController::*reward)());
  // The hexa button's loading screen is up and its reward has not come yet.
  bool waitingForVideo_ = false;
  double quietSeconds_ = 0;
};

}  // namespace velto::game
