// A shopper: reserves a spot at a random shelf, takes the top good there, tries shoes on in a
// free dressing room, queues at the billing desk, pays and walks out by the exit.
#pragma once
#include <vector>

#include "engine/animation.h"
#include "engine/engine.h"
#include "engine/navigation.h"
#include "game/goods/Item.h"

namespace velto::game {

class BillingDesk;
class CustomerPoints;
class DressingRoom;
class MoneyStack;

class Customer : public Behaviour<Customer>, public GoodsListener {
  VELTO_CLASS(Customer)
 public:
  /// Every shown shelf object at the first frame (read again while no spot is free).
  std::vector<Ref<GameObject>> availableShelfs;
  /// The good the customer holds; none before the shelf and after the desk took it.
  Ref<Item> collectedFood;
  /// Has left its spot for the billing desk.
  bool goToBillingCounter = false;
  /// May still take a good (one in a life).
  bool canCollect = true;
  /// Just sent to a queue slot: faces the slot's way on arrival.
  bool counterLook = false;
  /// The scene's billing desk.
  Ref<BillingDesk> billingDesk;
  /// Where a held good and the package box sit.
  Ref<GameObject> handPos;
  /// Where to walk when leaving.
  Ref<GameObject> exitTransform;
  /// The queue slot last sent to.
  Ref<GameObject> target;
  /// The note thrown when paying.
  Ref<GameObject> moneyPrefab;
  Ref<NavAgent> agent;
  /// Booleans "Run", "Carry", "Dressing".
  Ref<Animator> anim;
  /// The reserved spot.
  Ref<CustomerPoints> customerPoints;

  /// Seconds before a customer that found every spot taken looks again.
  static constexpr float kNoSpotRetry = 1.0f;
  /// Notes per payment.
  static constexpr int kNotesPerPayment = 2;

  void onStart() override;
  void onUpdate() override;
  void onDestroy() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerStay(Collider& other) override;

  /// Reserves a free spot at a random shelf; returns its world position. With every spot
  /// taken it reserves nothing, returns where the customer stands and looks again later.
  Vec3 FindShelf();
  /// The taken good has landed in the hand.
  void FoodColected();
  /// The good it was handed has landed in its hand.
  void goodsLanded(Item&) override { FoodColected(); }
  /// Frees the spot and joins the billing queue.
  void GoToBillingCounter();
  /// Leaves the queue and walks to the exit.
  void GoToExit();
  /// Throws two notes onto the stack.
  void PayMoney(Ref<MoneyStack> moneyStack);
  /// Arrived: no path pending, within the stopping distance and standing (or without a path).
  bool ReachedDestinationOrGaveUp();
  /// Writes "Run" when walking and standing differ from it (one update per frame).
  void SetAnimation();
  /// Walks to the spot FindShelf reserves (first frame, and again while none is free).
  void WalkToShelf();

  static void reflect(ClassBuilder<Customer>& c);

 private:
  /// Re-reads the shown shelves into availableShelfs.
  void readShelves();

  bool leaving_ = false;
  // The dressing room this customer reserved, until it leaves for the queue.
  Ref<DressingRoom> room_;
};

}  // namespace velto::game
