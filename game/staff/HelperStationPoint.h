// A helper station's point: its window is open while the avatar stands on it, and a helper
// hired in an earlier visit comes back 8 s after the point is shown.
#pragma once
#include "engine/engine.h"

namespace velto::game {

class HelperSpawner;

class HelperStationPoint : public Behaviour<HelperStationPoint> {
  VELTO_CLASS_NAMED(HelperStationPoint, "HelperBuy_UpgradePoint")
 public:
  /// The upgrade window carrying the station's HelperSpawner.
  Ref<GameObject> window;
  /// Copied from the window when the point is shown.
  Ref<HelperSpawner> helperSpawner;
  Ref<GameObject> helperPrefab;
  Ref<GameObject> helperSpawnPoint;

  /// Seconds after the point is shown until a hired helper is back.
  static constexpr float kReturnDelay = 8;

  /// Point shown (at the scene's start if open, or when a buy point opens it).
  void onEnable() override;

  void OpenWindow();
  void CloseWindow();
  /// Brings the station's hired helper into the store (called by name).
  void SpawnHelper();

  static void reflect(ClassBuilder<HelperStationPoint>& c);
};

}  // namespace velto::game
