/*
 * Carries one good from its first contact with a carrier to its end at a customer, in the billing
 * box or in the bin. A trigger contact moves it into that carrier's CarryPile and settles its old
 * place; after that, other code sends it on through the journey methods, which share one hop
 * shape. Work that belongs to the landing sits in the tween's completion call, which holds Refs
 * and checks them again because objects can vanish during the flight. Pick-up clears goToPlayer
 * and nothing here sets it again, so a good is picked up once.
 */
#include "game/goods/Item.h"

#include "engine/class_builder.h"
#include "engine/device.h"
#include "engine/physics.h"
#include "engine/tween.h"
#include "game/shell/AudioManager.h"
#include "game/shell/GameFacts.h"
#include "game/goods/CarryPile.h"
#include "game/goods/ItemSpawner.h"

namespace velto::game {

namespace {
// Every journey after the pick-up: one hop of this height and length.
constexpr float kJourneyPower = 4;
constexpr float kJourneyTime = 0.4f;
constexpr int kPickUpHapticMs = 30;

JumpDef journey(Vec3 to) { return {.to = to, .power = kJourneyPower, .jumps = 1, .duration = kJourneyTime}; }
}  // namespace

// Names must match exactly, including case. A kind added here needs its hand look as child 0 and
// its shelf look as child 1, since showShelfLook switches those two by index.
bool Item::isClothes(const std::string& kind) {
  return kind == "TShirt" || kind == "Dress" || kind == "Lipstick" || kind == "Blush" || kind == "Pant" ||
         kind == "Jacket";
}

void Item::showShelfLook(bool onShelf) {
  if (!isClothes(itemName)) return;
  GameObject& o = gameObject();
  if (GameObject* hand = o.child(0)) hand->setActive(!onShelf);
  if (GameObject* shelf = o.child(1)) shelf->setActive(onShelf);
}

void Item::onStart() {
  // Copied once and not refreshed; the pick-up below tests the limit of the carrier that was
  // touched, not this copy.
  if (auto* pm = engine().findOne<CarryPile>()) maxItemPlayerCarry = pm->maxItemPlayerCarry;
}

// --- Pick-up ----------------------------------------------------------------------------------

void Item::onTriggerEnter(Collider& other) {
  GameObject& carrierObj = other.gameObject();
  if (carrierObj.tag != tags::Player) return;
  CarryPile* carrier = carrierObj.get<CarryPile>();
  if (!carrier || !goToPlayer) return;
  if (carrier->fetchesOneKind && itemName != carrier->currentItemName) return;
  // The carrier's own limit: helpers and upgrades each have theirs.
  if (static_cast<int>(carrier->collectedItem.size()) >= carrier->maxItemPlayerCarry) return;

  GameObject& self = gameObject();
  // The old place is told before setParent below, because both lookups climb from the good's
  // present parent and would find the carrier afterwards.
  if (isGarbageItem) {
    if (GameObject* p = self.parent())
      if (auto* source = p->getInParent<GoodsListener>()) source->goodsPickedUp(*this);
  } else if (auto* slot = self.getInParent<ItemSpawner>()) {
    // ReadyToSpawn empties the slot and asks the production point for a refill; SpawnFood points
    // the slot at a fresh copy instead. Either way the slot stops referring to this good.
    if (notSpawnAuto)
      slot->ReadyToSpawn();
    else
      slot->SpawnFood();  // an identical copy stands in the slot at once
  }

  Engine& e = engine();
  if (carrier->pickUpFeedback) {
    e.device.vibrate(kPickUpHapticMs);
    if (auto* audio = AudioManager::current()) audio->Play("ItemCollect");
  }

  self.setParent(&carrierObj, true);
  // Joins the pile at take-off, so goods in the air count towards the limit: with a limit of 4 and
  // three carried, a fourth still flying already blocks a fifth.
  carrier->collectedItem.push_back(this);
  // PlaceItem later retargets targetPose but still needs itemCollectPos to lower this carrier's
  // collect point.
  itemCollectPos = targetPose = carrier->itemCollectPos;

  GameObject* collect = itemCollectPos.get();
  if (collect) {
    Ref<GameObject> collectRef = collect;
    Ref<Item> me = this;
    // Goods picked up in quick succession aim at the same spot; each lands where the collect
    // point stands when it arrives, so they end up one above the other.
    const JumpDef hop{.to = collect->localPosition(), .power = jumpPower, .jumps = 1, .duration = speed};
    e.tweens.jumpLocal(&self, hop).onComplete([me, collectRef] {
      Item* item = me.get();
      GameObject* c = collectRef.get();
      if (!item || !c) return;
      item->gameObject().setLocalPosition(c->localPosition());
      item->gameObject().setLocalEulerAngles({0, 0, 0});
      // Raises the point for the next landing. With two goods of step 0.5, the first lands at the
      // foot, the second 0.5 above it, and the point ends 1.0 above the foot.
      c->setPosition(c->position() + Vec3{0, item->itemCollectPlayerYVal, 0});
    });
  }
  goToPlayer = false;
}

// --- Journeys ---------------------------------------------------------------------------------

void Item::PlaceItem(Ref<GameObject> targetPos) {
  GameObject& self = gameObject();
  Engine& e = engine();
  e.tweens.kill(&self);  // a pick-up still in the air ends here
  if (self.parent()) self.setParent(nullptr, true);
  targetPose = targetPos;
  if (GameObject* c = itemCollectPos.get()) c->setPosition(c->position() - Vec3{0, itemCollectPlayerYVal, 0});
  self.setRotation(Quat::identity());
  // The target's position is read once, here, so the caller may move the marker straight
  // afterwards without bending this flight.
  if (GameObject* t = targetPos.get()) e.tweens.jump(&self, journey(t->position()));
}

// A missing target returns before anything changes. The landing gives the good to the hand first
// and tells the customer's listener second, so the listener finds it already in place.
void Item::GotoCustomer(Ref<GameObject> target, Ref<GameObject> customer) {
  GameObject* t = target.get();
  if (!t) return;
  goToPlayer = false;
  showShelfLook(false);
  Engine& e = engine();
  e.tweens.kill(&gameObject());
  // The hand is kept in the good, not in the call-back: std::function holds two references
  // inline, not three.
  hand_ = target;
  Ref<Item> me = this;
  e.tweens.jump(&gameObject(), journey(t->position())).onComplete([me, customer] {
    Item* item = me.get();
    if (!item) return;
    GameObject* hand = item->hand_.get();
    item->goToCustomer = false;
    if (hand) {
      item->gameObject().setParent(hand, true);
      // The hop aimed at where the hand was at take-off; this snaps the good to where the hand is
      // now, 0.4 s later.
      item->gameObject().setPosition(hand->position());
    }
    if (GameObject* c = customer.get())
      if (auto* listener = c->get<GoodsListener>()) listener->goodsLanded(*item);
  });
}

void Item::GotoBillingCounterBox(Ref<GameObject> target) {
  GameObject* t = target.get();
  if (!t) return;
  Engine& e = engine();
  Ref<Item> me = this;
  e.tweens.jump(&gameObject(), journey(t->position())).onComplete([me] {
    Item* item = me.get();
    if (!item) return;
    if (GameObject* desk = item->_BillingDesk.get())
      if (auto* listener = desk->get<GoodsListener>()) listener->goodsLanded(*item);
    // Destroyed only after the desk's listener has returned, so goodsLanded can still read the
    // good.
    item->engine().destroy(&item->gameObject());
  });
}

void Item::GotoTrashBin(Ref<GameObject> target) {
  GameObject* t = target.get();
  if (!t) return;
  Engine& e = engine();
  // Ends any earlier hop, so that two tweens do not move the same object at once.
  e.tweens.kill(&gameObject());
  Ref<Item> me = this;
  e.tweens.jump(&gameObject(), journey(t->position())).onComplete([me] {
    if (Item* item = me.get()) item->engine().destroy(&item->gameObject());
  });
}

void Item::reflect(ClassBuilder<Item>& c) {
  c.field("itemCollectPos", &Item::itemCollectPos)
      .field("itemCollectPlayerYVal", &Item::itemCollectPlayerYVal)
      .field("goToPlayer", &Item::goToPlayer)
      .field("goToCustomer", &Item::goToCustomer)
      .field("notSpawnAuto", &Item::notSpawnAuto)
      .field("speed", &Item::speed)
      .field("jumpPower", &Item::jumpPower)
      .field("targetPose", &Item::targetPose)
      .field("itemName", &Item::itemName)
      .field("_BillingDesk", &Item::_BillingDesk)
      .field("maxItemPlayerCarry", &Item::maxItemPlayerCarry)
      .field("isGarbageItem", &Item::isGarbageItem)
      .op("PlaceItem", &Item::PlaceItem)
      .op("GotoCustomer", &Item::GotoCustomer)
      .op("GotoBillingCounterBox", &Item::GotoBillingCounterBox)
      .op("GotoTrashBin", &Item::GotoTrashBin);
}

}  // namespace velto::game
