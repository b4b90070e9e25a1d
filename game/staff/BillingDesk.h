// The billing desk. For now only what goods call into and the desk's money stack.
#pragma once
#include "engine/engine.h"
#include "game/store/MoneyStackManager.h"

namespace velto::game {

class BillingDesk : public Behaviour<BillingDesk> {
  VELTO_CLASS(BillingDesk)
 public:
  /// Where a served customer's good flies into the package box.
  Ref<GameObject> packageBoxPos;
  /// The stack the desk's customers pay onto.
  Ref<MoneyStackManager> moneyStackManager;

  /// A good has landed in the package box.
  void CollectFoodFromCustomer() {}

  static void reflect(ClassBuilder<BillingDesk>& c) {
    c.field("packageBoxPos", &BillingDesk::packageBoxPos)
        .field("moneyStackManager", &BillingDesk::moneyStackManager)
        .op("CollectFoodFromCustomer", &BillingDesk::CollectFoodFromCustomer);
  }
};

}  // namespace velto::game
