// A money stack (billing desk, dressing rooms): notes land on 12 positions a layer, each full
// layer raising the positions by 0.3. The avatar collects the whole stack by walking into it.
#pragma once
#include <vector>

#include "engine/engine.h"

namespace velto::game {

class MoneyStackManager : public Behaviour<MoneyStackManager> {
  VELTO_CLASS(MoneyStackManager)
 public:
  /// Notes per layer.
  static constexpr int kLayerSize = 12;
  /// Height of one layer, world units.
  static constexpr float kLayerHeight = 0.3f;
  /// Coins a collected note is worth.
  static constexpr int kNoteValue = 5;

  /// Note positions of one layer in filling order (12 used), children of moneyPosParent.
  std::vector<Ref<GameObject>> moneyPos;
  /// Index in moneyPos the next thrown note aims at.
  int moneyPosCount = 0;
  /// Notes that have landed and not yet been collected.
  std::vector<Ref<GameObject>> money;
  /// Parent of the positions; rises per full layer, back to world height 0 on collection.
  Ref<GameObject> moneyPosParent;

  /// World position the next note aims at, then advances to the following position (a new
  /// layer above after the 12th). Used by every payer.
  Vec3 TakeNextNotePosition();

  static void reflect(ClassBuilder<MoneyStackManager>& c) {
    c.field("moneyPos", &MoneyStackManager::moneyPos)
        .field("moneyPosCount", &MoneyStackManager::moneyPosCount)
        .field("money", &MoneyStackManager::money)
        .field("moneyPosParent", &MoneyStackManager::moneyPosParent)
        .op("TakeNextNotePosition", &MoneyStackManager::TakeNextNotePosition);
  }
};

}  // namespace velto::game
