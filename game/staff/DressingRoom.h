// A curtained cubicle where a customer holding shoes tries them on: the fitting fee on entry,
// the curtain closes, opens after the dressing time, and the customer leaves for the queue,
// leaving garbage behind. The room takes nobody until the avatar has picked the garbage up
// and walked out again.
#pragma once
#include "engine/animation.h"
#include "engine/engine.h"
#include "game/goods/Item.h"
#include "game/goods/MoneyStack.h"

namespace velto::game {

class Customer;

class DressingRoom : public Behaviour<DressingRoom>, public GoodsListener {
  VELTO_CLASS(DressingRoom)
 public:
  /// Reserved or in use; customers look for rooms where this is false.
  bool isFill = false;
  /// Where the customer stands inside (and faces); the garbage is spawned here.
  Ref<GameObject> customerPoint;
  /// Seconds from the customer's entry until the curtain opens.
  int dressingTime = 4;
  /// The customer inside.
  Ref<Customer> customer;
  /// States "CurtainClose" and "CurtainOpen".
  Ref<Animator> curtainAnim;
  /// The garbage each customer leaves: a goods object marked as garbage.
  Ref<GameObject> shoeGarbagePrefab;
  /// Shown while the room waits for cleaning.
  Ref<GameObject> cleaningSign;
  /// Keeps the avatar out; hidden while there is garbage to collect.
  Ref<GameObject> playerBoundry;
  /// No garbage is waiting.
  bool isCleaned = true;
  /// The stack the fitting fee is thrown onto.
  Ref<MoneyStack> moneyStack;

  /// Seconds from the entry to the curtain closing, and from its opening to the customer leaving.
  static constexpr float kCurtainDelay = 0.4f;
  /// How far the held good sinks out of sight while the curtain is closed.
  static constexpr float kHideDepth = 1;

  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

  void CloseCurtainInvoke();
  void DressingTimeOver();
  void SendCustomerInvoke();
  /// The garbage was picked up.
  void Cleaned();
  /// The garbage a fitting left was picked up.
  void goodsPickedUp(Item&) override { Cleaned(); }

  static void reflect(ClassBuilder<DressingRoom>& c);
};

}  // namespace velto::game
