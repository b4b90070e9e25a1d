// The storage crew: whenever a production point wants a refill it walks out along its
// waypoint route, refills every point it passes that wants goods (with five decorative boxes
// thrown onto it), opens the shutter on the way out and closes it on the way back.
#pragma once
#include "engine/engine.h"
#include "game/goods/ProductionPoint.h"

namespace velto::game {

class StorageCrew : public Behaviour<StorageCrew> {
  VELTO_CLASS(StorageCrew)
 public:
  /// Decorative boxes thrown onto a point at each refill.
  static constexpr int kBoxes = 5;
  static constexpr float kBoxJumpPower = 4;
  /// A box's flight time is drawn from this range, seconds (bounds included).
  static constexpr float kBoxMinTime = 0.4f, kBoxMaxTime = 0.9f;

  /// The production point most recently reached.
  Ref<ProductionPoint> productionPoint;
  /// At home and free to start a trip; the walker sets it again when it gets home.
  bool canMove = true;
  /// The shutter's last commanded state (true = open).
  bool myBool = false;
  /// Where the decorative boxes start (the crew's load).
  Ref<GameObject> itemSpawnPoint;

  /// Rides the walker on its object: free to set out again each time it is home.
  void onCreate() override;
  void onUpdate() override;
  void onTriggerEnter(Collider& other) override;

  /// Starts a trip when a production point wants a refill (started every frame).
  Routine CorotineMove();

  static void reflect(auto& c) {
    c.field("itemSpawnerManager", &StorageCrew::productionPoint)
        .field("canMove", &StorageCrew::canMove)
        .field("myBool", &StorageCrew::myBool)
        .field("itemSpawnPoint", &StorageCrew::itemSpawnPoint);
  }

 private:
  void throwBoxes(ProductionPoint& point);
};

}  // namespace velto::game
