// Brings customers into the store from the resource folder "Customers" and replaces each
// one that leaves; its object (or a child) is the exit volume, tagged "Exit".
#pragma once
#include <string>

#include "engine/engine.h"

namespace velto::game {

class CustomerSpawner : public Behaviour<CustomerSpawner> {
  VELTO_CLASS(CustomerSpawner)
 public:
  /// Where leaving customers walk to.
  Ref<GameObject> exitTransform;
  /// Customer templates found in "Customers" at the first frame.
  int prefabCount = 0;
  /// Template number of the latest spawn.
  int randomIndex = 0;

  void onStart() override;
  /// Spawns one customer from a random template at the spawner.
  void SpawnCustomer();
  /// How many templates "folderPath/Customer 0", "… 1", … exist, numbered without a gap.
  int CountPrefabsInFolder(std::string folderPath);

  static void reflect(auto& c) {
    c.field("exitTransform", &CustomerSpawner::exitTransform)
        .field("prefabCount", &CustomerSpawner::prefabCount, Range{0, 1000})
        .field("randomIndex", &CustomerSpawner::randomIndex, Range{0, 1000})
        .op("SpawnCustomer", &CustomerSpawner::SpawnCustomer)
        .op("CountPrefabsInFolder", &CustomerSpawner::CountPrefabsInFolder);
  }
};

}  // namespace velto::game
