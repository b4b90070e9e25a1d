// A coin lock: a cover over one unlockable item, removed for good once its price is paid.
// The unlock is saved under "CarUnlocked" + the lock object's name, so locks that share a
// name share one flag.
#pragma once
#include <string>

#include "engine/component_names.h"
#include "engine/engine.h"
#include "game/shell/GameFacts.h"

namespace velto::game {

class Lock : public Behaviour<Lock> {
  VELTO_CLASS(Lock)
 public:
  /// Price in coins.
  int requiredCoins = 100;
  /// The cover shown while the item is locked.
  Ref<GameObject> unlockedCar;
  /// The saved flag was set when the lock started.
  bool isUnlocked = false;
  /// Price label; its text belongs to the scene.
  Ref<Text> price;

  /// The saved key of this lock's flag.
  std::string key() const { return keys::CarUnlocked + gameObject().name; }

  void onStart() override;
  /// Bound to the cover's button.
  void UnlockTile();

  static void reflect(auto& c) {
    c.field("requiredCoins", &Lock::requiredCoins)
        .field("unlockedCar", &Lock::unlockedCar)
        .field("isUnlocked", &Lock::isUnlocked)
        .field("price", &Lock::price)
        .op("UnlockTile", &Lock::UnlockTile);
  }
};

}  // namespace velto::game
