// The storage crew. Until it walks its route, it refills every production point that wants a
// refill as soon as the point asks, so the store always has goods to carry.
#pragma once
#include <vector>

#include "engine/engine.h"
#include "game/store/ItemSpawnerManager.h"

namespace velto::game {

class StorageCrew : public Behaviour<StorageCrew> {
  VELTO_CLASS(StorageCrew)
 public:
  /// The production point most recently served.
  Ref<ItemSpawnerManager> itemSpawnerManager;
  /// At home and free to start a trip.
  bool canMove = true;
  /// The shutter's last commanded state (true = open).
  bool myBool = false;
  /// Where the crew's load starts.
  Ref<GameObject> itemSpawnPoint;

  void onStart() override;
  void onUpdate() override;

 private:
  std::vector<Ref<ItemSpawnerManager>> points_;

  static void reflect(ClassBuilder<StorageCrew>& c) {
    c.field("itemSpawnerManager", &StorageCrew::itemSpawnerManager)
        .field("canMove", &StorageCrew::canMove)
        .field("myBool", &StorageCrew::myBool)
        .field("itemSpawnPoint", &StorageCrew::itemSpawnPoint);
  }
};

}  // namespace velto::game
