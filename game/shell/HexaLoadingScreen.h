// A loading screen that fills its bar for about five seconds and then opens the hexa game.
#pragma once
#include "engine/component_names.h"
#include "engine/engine.h"

namespace velto::game {

class HexaLoadingScreen : public Behaviour<HexaLoadingScreen> {
  VELTO_CLASS_NAMED(HexaLoadingScreen, "levelLoad")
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

  static void reflect(auto& c) {
    c.field("MainMenu", &HexaLoadingScreen::MainMenu)
        .field("Loading", &HexaLoadingScreen::Loading)
        .field("_imaload", &HexaLoadingScreen::_imaload)
        .field("s", &HexaLoadingScreen::s)
        .op("StartGame", &HexaLoadingScreen::StartGame)
        .op("load", &HexaLoadingScreen::load)
        .op("Play", &HexaLoadingScreen::Play);
  }
};

}  // namespace velto::game
