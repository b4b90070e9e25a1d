// A helper station's spot: its window is open while the avatar stands on it. Hiring and the
// helpers' upgrades live in the window.
#pragma once
#include "engine/engine.h"

namespace velto::game {

class HelperBuy_UpgradePoint : public Behaviour<HelperBuy_UpgradePoint> {
  VELTO_CLASS(HelperBuy_UpgradePoint)
 public:
  /// The station's window.
  Ref<GameObject> window;

  void OpenWindow() {
    if (GameObject* w = window.get()) w->setActive(true);
  }
  void CloseWindow() {
    if (GameObject* w = window.get()) w->setActive(false);
  }

  static void reflect(ClassBuilder<HelperBuy_UpgradePoint>& c) {
    c.field("window", &HelperBuy_UpgradePoint::window)
        .op("OpenWindow", &HelperBuy_UpgradePoint::OpenWindow)
        .op("CloseWindow", &HelperBuy_UpgradePoint::CloseWindow);
  }
};

}  // namespace velto::game
