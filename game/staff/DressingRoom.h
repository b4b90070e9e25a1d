// A dressing room. For now its scene references and the cleaning that picking up its garbage
// reports.
#pragma once
#include "engine/engine.h"
#include "game/store/MoneyStackManager.h"

namespace velto::game {

class DressingRoom : public Behaviour<DressingRoom> {
  VELTO_CLASS(DressingRoom)
 public:
  /// Reserved or in use.
  bool isFill = false;
  /// Where the customer stands inside; the garbage is spawned here.
  Ref<GameObject> customerPoint;
  /// Shown while the room waits for cleaning.
  Ref<GameObject> cleaningSign;
  /// Keeps the avatar out; hidden while there is garbage to collect.
  Ref<GameObject> playerBoundry;
  /// No garbage is waiting.
  bool isCleaned = true;
  /// The stack the fitting fee is thrown onto.
  Ref<MoneyStackManager> moneyStackManager;

  /// The garbage was picked up.
  void Cleaned() {
    isCleaned = true;
    if (GameObject* sign = cleaningSign.get()) sign->setActive(false);
  }

  static void reflect(ClassBuilder<DressingRoom>& c) {
    c.field("isFill", &DressingRoom::isFill)
        .field("customerPoint", &DressingRoom::customerPoint)
        .field("cleaningSign", &DressingRoom::cleaningSign)
        .field("playerBoundry", &DressingRoom::playerBoundry)
        .field("isCleaned", &DressingRoom::isCleaned)
        .field("moneyStackManager", &DressingRoom::moneyStackManager)
        .op("Cleaned", &DressingRoom::Cleaned);
  }
};

}  // namespace velto::game
