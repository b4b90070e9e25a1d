// The store scene's screen manager: frame rate, the start and game panels, the buttons that
// leave or reload the scene, the mute button, the rewarded video worth 120 coins, and the
// developer keys P (delete the saved progress) and R (reload).
#pragma once
#include "engine/engine.h"
#include "game/shell/SingleInstance.h"

namespace velto::game {

class StoreGameManager : public Behaviour<StoreGameManager>, public SingleInstance<StoreGameManager> {
  VELTO_CLASS_NAMED(StoreGameManager, "GameManager")
 public:
  /// Shown before the player starts.
  Ref<GameObject> startPanel;
  /// The in-play screen.
  Ref<GameObject> gamePanel;
  /// The rewarded-video buttons; shown while the network is reachable.
  Ref<GameObject> Adbuttons;
  /// The start panel has been dismissed.
  bool isgameStarted = false;

  /// Coins the rewarded video pays.
  static constexpr int kVideoReward = 120;

  void onCreate() override;
  void onStart() override;
  void onUpdate() override;

  /// Dismisses the start panel; only the first call does anything.
  void StartGame();
  void Reload();
  /// To the main menu.
  void Home();
  /// Loads the scene with build index `index`.
  void OpenScene(int index);
  void SoundToggle();
  /// Asks the ad service for a rewarded video; Reward runs only if it is earned.
  void ShowRewardVideo();
  /// The video's reward: 120 coins into the saved balance.
  void Reward();

  static void reflect(ClassBuilder<StoreGameManager>& c);
};

}  // namespace velto::game
