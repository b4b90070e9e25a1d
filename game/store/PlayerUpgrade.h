// The carry-limit upgrade spot: its window is open while the avatar stands on it.
#pragma once
#include "engine/engine.h"

namespace velto::game {

class PlayerUpgrade : public Behaviour<PlayerUpgrade> {
  VELTO_CLASS(PlayerUpgrade)
 public:
  /// The upgrade window: price label, upgrade button and full sign of the avatar's Player.
  Ref<GameObject> window;

  void OpenWindow() {
    if (GameObject* w = window.get()) w->setActive(true);
  }
  void CloseWindow() {
    if (GameObject* w = window.get()) w->setActive(false);
  }

  static void reflect(auto& c) {
    c.field("window", &PlayerUpgrade::window)
        .op("OpenWindow", &PlayerUpgrade::OpenWindow)
        .op("CloseWindow", &PlayerUpgrade::CloseWindow);
  }
};

}  // namespace velto::game
