// A loading screen that fills its bar for about five seconds and then opens the hexa game.
#pragma once
#include "engine/engine.h"

namespace velto::game {

class levelLoad : public Behaviour<levelLoad> {
  VELTO_CLASS(levelLoad)
 public:
  /// The content shown before loading starts.
  Ref<GameObject> MainMenu;
  /// The loading screen.
  Ref<GameObject> Loading;
  /// The loading bar, drawn by its fill amount (0 to 1).
  Ref<Image> _imaload;
  /// Loading is in progress.
  bool s = false;

  /// Fill gained per second while loading.
  static constexpr float kFillRate = 0.2f;

  void onStart() override;
  void onUpdate() override;
  void StartGame();
  void load();
  void Play();

  static void reflect(ClassBuilder<levelLoad>& c) {
    c.field("MainMenu", &levelLoad::MainMenu)
        .field("Loading", &levelLoad::Loading)
        .field("_imaload", &levelLoad::_imaload)
        .field("s", &levelLoad::s)
        .op("StartGame", &levelLoad::StartGame)
        .op("load", &levelLoad::load)
        .op("Play", &levelLoad::Play);
  }
};

}  // namespace velto::game
