// A shopper. For now only what goods call into: the landing of a taken good in its hand.
#pragma once
#include "engine/engine.h"
#include "game/store/Item.h"

namespace velto::game {

class Customer : public Behaviour<Customer> {
  VELTO_CLASS(Customer)
 public:
  /// The good the customer holds, or none.
  Ref<Item> collectedFood;
  /// Where a held good and the package box sit.
  Ref<GameObject> handPos;

  /// The taken good has landed in the hand.
  void FoodColected() {}

  static void reflect(ClassBuilder<Customer>& c) {
    c.field("collectedFood", &Customer::collectedFood)
        .field("handPos", &Customer::handPos)
        .op("FoodColected", &Customer::FoodColected);
  }
};

}  // namespace velto::game
