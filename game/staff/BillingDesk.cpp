#include "game/staff/BillingDesk.h"

#include <algorithm>

#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/class_builder.h"
#include "engine/navigation.h"
#include "engine/physics.h"
#include "engine/tween.h"
#include "game/shell/GameFacts.h"
#include "game/staff/Customer.h"

namespace velto::game {

namespace {
constexpr float kBoxPower = 4;
}  // namespace

void BillingDesk::ArrangeCustomersInQue() {
  // A queue longer than the slots is a layout fault: the ones beyond keep their way until
  // the line has shrunk enough.
  const size_t n = std::min(customersForBilling.size(), billingQue.size());
  for (size_t i = 0; i < n; ++i) {
    Customer* c = customersForBilling[i].get();
    GameObject* slot = billingQue[i].get();
    if (!c || !slot || c->target.get() == slot) continue;
    if (NavAgent* a = c->agent.get()) a->setDestination(slot->position());
    c->target = slot;
    c->counterLook = true;
  }
}

void BillingDesk::onTriggerEnter(Collider& other) {
  GameObject& o = other.gameObject();
  if (o.tag != tags::Customer) return;
  Customer* c = o.get<Customer>();
  if (!c) return;
  if (!isCounterEmpty) {
    // The accepted customer nudged out of the volume and back before its service began is
    // ready again; otherwise it would wait at the counter for good.
    if (c == currentCustomer.get() && c->collectedFood.get() && !customer) {
      customer = true;
      CheckPackaging();
    }
    return;
  }
  currentCustomer = c;
  // One walking past with empty hands is remembered, not served.
  if (c->collectedFood.get()) {
    isCounterEmpty = false;
    customer = true;
    CheckPackaging();
  }
}

void BillingDesk::onTriggerStay(Collider& other) {
  // Staying re-arms the flag after any other carrier left the volume.
  if (other.gameObject().tag == tags::Player && !player) {
    player = true;
    CheckPackaging();
  }
  // The head of the queue that stepped in while the counter was busy (pushed up the line
  // early) is inside already when the counter frees: no enter will come, so it is taken now,
  // or the whole queue would wait behind it for good.
  if (isCounterEmpty && other.gameObject().tag == tags::Customer && !customersForBilling.empty())
    if (Customer* c = other.gameObject().get<Customer>(); c && c == customersForBilling.front().get() && c->collectedFood.get()) {
      currentCustomer = c;
      isCounterEmpty = false;
      customer = true;
      CheckPackaging();
    }
}

void BillingDesk::onTriggerExit(Collider& other) {
  GameObject& o = other.gameObject();
  if (o.tag == tags::Player) player = false;
  if (Customer* cur = currentCustomer.get(); cur && o.get<Customer>() == cur) customer = false;
}

void BillingDesk::CheckPackaging() {
  if (!customer || !player) return;
  if (!packageBox.get()) {
    GameObject* tmpl = packageBoxPrefab.get();
    GameObject* at = packageBoxPos.get();
    if (tmpl && at) packageBox = engine().instantiate(*tmpl, at->position(), at->rotation());
  }
  CollectFoodFromCustomer();
}

void BillingDesk::CollectFoodFromCustomer() {
  Customer* c = currentCustomer.get();
  if (c && c->collectedFood.get()) {
    Item* food = c->collectedFood.get();
    c->collectedFood = {};
    food->GotoBillingCounterBox(packageBoxPos);  // lands here again and is destroyed
    return;
  }
  if (GameObject* box = packageBox.get())
    if (auto* a = box->get<Animator>()) a->setTrigger("StartProduction");
  invoke("DeliverBox", kPackTime);
}

void BillingDesk::DeliverBox() {
  Customer* c = currentCustomer.get();
  GameObject* box = packageBox.get();
  if (!c || !box) return;
  GameObject* hand = c->handPos.get();
  if (!hand) return;
  Engine& e = engine();
  e.tweens.kill(box);  // a second call during a service aims the same box anew
  Ref<BillingDesk> self = this;
  e.tweens.jump(box, JumpDef{.to = hand->position(), .power = kBoxPower, .jumps = 1, .duration = kBoxJumpTime}).onComplete([self] {
    BillingDesk* d = self.get();
    if (!d) return;
    GameObject* b = d->packageBox.get();
    Customer* cur = d->currentCustomer.get();
    if (!b || !cur) return;  // the box was already handed over
    if (GameObject* h = cur->handPos.get()) {
      b->setPosition(h->position());
      b->setRotation(h->rotation());
    }
    b->setParent(&cur->gameObject(), true);  // leaves, and is destroyed, with the customer
    d->packageBox = {};
    cur->PayMoney(d->moneyStack);
    if (auto* till = d->gameObject().get<AudioSource>()) till->play();
    d->customer = false;
    d->invoke("GotoMyExit", kLeaveDelay);
  });
}

void BillingDesk::GotoMyExit() {
  if (Customer* c = currentCustomer.get()) c->GoToExit();
  currentCustomer = {};
  isCounterEmpty = true;
}

void BillingDesk::reflect(ClassBuilder<BillingDesk>& c) {
  c.field("customer", &BillingDesk::customer)
      .field("player", &BillingDesk::player)
      .field("isCounterEmpty", &BillingDesk::isCounterEmpty)
      .field("currentCustomer", &BillingDesk::currentCustomer)
      .field("packageBoxPos", &BillingDesk::packageBoxPos)
      .field("packageBoxPrefab", &BillingDesk::packageBoxPrefab)
      .field("packageBox", &BillingDesk::packageBox)
      .field("customersForBilling", &BillingDesk::customersForBilling)
      .field("billingQue", &BillingDesk::billingQue)
      .field("moneyStackManager", &BillingDesk::moneyStack)
      .op("ArrangeCustomersInQue", &BillingDesk::ArrangeCustomersInQue)
      .op("CheckPackaging", &BillingDesk::CheckPackaging)
      .op("CollectFoodFromCustomer", &BillingDesk::CollectFoodFromCustomer)
      .op("DeliverBox", &BillingDesk::DeliverBox)
      .op("GotoMyExit", &BillingDesk::GotoMyExit);
}

}  // namespace velto::game
