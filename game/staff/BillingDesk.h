// The store's single checkout: customers holding a good queue on fixed slots; while the avatar
// stands at the desk the head of the queue is served: good into a package box, box into the
// customer's hand, two notes onto the desk's money stack, the till sound, and out.
#pragma once
#include <vector>

#include "engine/engine.h"
#include "game/goods/Item.h"
#include "game/goods/MoneyStack.h"

namespace velto::game {

class Customer;

class BillingDesk : public Behaviour<BillingDesk>, public GoodsListener {
  VELTO_CLASS(BillingDesk)
 public:
  /// The customer being served is at the counter and ready.
  bool customer = false;
  /// The avatar stands in the desk's volume.
  bool player = false;
  /// Nobody is being served; the counter takes the next customer.
  bool isCounterEmpty = true;
  /// The customer at the counter.
  Ref<Customer> currentCustomer;
  /// Where the package box stands on the counter.
  Ref<GameObject> packageBoxPos;
  /// The package box; its animator has the trigger "StartProduction".
  Ref<GameObject> packageBoxPrefab;
  /// The box now on the counter.
  Ref<GameObject> packageBox;
  /// The queue in joining order; entry 0 is the head.
  std::vector<Ref<Customer>> customersForBilling;
  /// Queue slots (place and facing); entry 0 is at the counter, inside the desk's volume.
  std::vector<Ref<GameObject>> billingQue;
  /// The stack the desk's customers pay onto.
  Ref<MoneyStack> moneyStack;

  /// Seconds from the packing animation to the box leaving the counter.
  static constexpr float kPackTime = 0.6f;
  /// Seconds of the box's jump into the customer's hand.
  static constexpr float kBoxJumpTime = 0.3f;
  /// Seconds from the payment to the customer turning to the exit.
  static constexpr float kLeaveDelay = 0.4f;

  void onTriggerEnter(Collider& other) override;
  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;

  /// Sends every queued customer that has a slot to it (the ones already sent stay put).
  void ArrangeCustomersInQue();
  /// Starts a service when the customer and the avatar are both there.
  void CheckPackaging();
  /// Takes the customer's good into the box; once it has landed, packs the box.
  void CollectFoodFromCustomer();
  /// A packed good has landed in the box.
  void goodsLanded(Item&) override { CollectFoodFromCustomer(); }
  /// The packed box flies into the customer's hand; the customer pays.
  void DeliverBox();
  /// The served customer leaves; the counter is free.
  void GotoMyExit();

  static void reflect(ClassBuilder<BillingDesk>& c);
};

}  // namespace velto::game
