/*
 * Runs one shoe fitting at a time as a chain of timed steps. A customer books the room by setting
 * isFill before walking over; its entry takes the payment and starts the timers that shut the
 * curtain, open it and send the customer to the billing desk. The room then stays booked with
 * garbage inside until Cleaned has run and the avatar steps out.
 */
#include "game/staff/DressingRoom.h"

#include "engine/animation.h"
#include "engine/class_builder.h"
#include "engine/navigation.h"
#include "engine/physics.h"
#include "game/shell/GameFacts.h"
#include "game/staff/Customer.h"

namespace velto::game {

namespace {
// Shifts only the held good, not the customer; a customer that is gone or empty-handed is skipped,
// so the fitting's later steps still run.
void moveUp(Customer* c, float dy) {
  if (!c) return;
  if (Item* food = c->collectedFood.get()) {
    GameObject& o = food->gameObject();
    o.setPosition(o.position() + Vec3{0, dy, 0});
  }
}
}  // namespace

void DressingRoom::onTriggerEnter(Collider& other) {
  GameObject& o = other.gameObject();
  if (o.tag != tags::Customer) return;
  Customer* c = o.get<Customer>();
  // The customer of this fitting stepping out and in again (jostled at the curtain) pays and
  // dresses once.
  if (!c || c == customer.get()) return;
  // Customer::onDestroy compares against this: a customer destroyed after this point leaves isFill
  // set, and the cleaning frees the room instead.
  customer = c;
  c->PayMoney(moneyStack);
  // Keeps the agent from turning the customer away from the rotation set next; GoToBillingCounter
  // switches it back on.
  if (NavAgent* a = c->agent.get()) a->updateRotation = false;
  if (GameObject* p = customerPoint.get()) o.setRotation(p->rotation());
  if (Animator* an = c->anim.get()) an->setBool("Dressing", true);
  invoke("CloseCurtainInvoke", kCurtainDelay);
  // Counts from entry, not from the curtain closing: with dressingTime 5 the curtain opens at 5 s,
  // so dressingTime must exceed kCurtainDelay.
  invoke("DressingTimeOver", static_cast<float>(dressingTime));
}

void DressingRoom::CloseCurtainInvoke() {
  if (Animator* a = curtainAnim.get()) a->play("CurtainClose");
  moveUp(customer.get(), -kHideDepth);
}

void DressingRoom::DressingTimeOver() {
  if (Animator* a = curtainAnim.get()) a->play("CurtainOpen");
  invoke("SendCustomerInvoke", kCurtainDelay);
}

void DressingRoom::SendCustomerInvoke() {
  if (Customer* c = customer.get()) {
    if (Animator* an = c->anim.get()) {
      an->setBool("Dressing", false);
      an->setBool("Carry", true);
    }
    // Undoes the drop made in CloseCurtainInvoke, so both must use the same depth.
    moveUp(c, kHideDepth);
    c->GoToBillingCounter();
  }
  Engine& e = engine();
  if (GameObject* tmpl = shoeGarbagePrefab.get())
    if (GameObject* p = customerPoint.get()) e.instantiate(*tmpl, p->position(), Quat::identity(), &gameObject());
  if (GameObject* sign = cleaningSign.get()) sign->setActive(true);
  if (GameObject* b = playerBoundry.get()) b->setActive(false);
  isCleaned = false;
}

void DressingRoom::Cleaned() {
  isCleaned = true;
  if (GameObject* sign = cleaningSign.get()) sign->setActive(false);
}

void DressingRoom::onTriggerExit(Collider& other) {
  // Stepping out before the cleaning is done keeps the room booked.
  if (other.gameObject().tag != tags::Player || !isCleaned) return;
  isFill = false;
  if (GameObject* b = playerBoundry.get()) b->setActive(true);
}

// The op names match the strings given to invoke, so rename both together.
void DressingRoom::reflect(ClassBuilder<DressingRoom>& c) {
  c.field("isFill", &DressingRoom::isFill)
      .field("customerPoint", &DressingRoom::customerPoint)
      .field("dressingTime", &DressingRoom::dressingTime)
      .field("customer", &DressingRoom::customer)
      .field("curtainAnim", &DressingRoom::curtainAnim)
      .field("shoeGarbagePrefab", &DressingRoom::shoeGarbagePrefab)
      .field("cleaningSign", &DressingRoom::cleaningSign)
      .field("playerBoundry", &DressingRoom::playerBoundry)
      .field("isCleaned", &DressingRoom::isCleaned)
      .field("moneyStackManager", &DressingRoom::moneyStack)
      .op("CloseCurtainInvoke", &DressingRoom::CloseCurtainInvoke)
      .op("DressingTimeOver", &DressingRoom::DressingTimeOver)
      .op("SendCustomerInvoke", &DressingRoom::SendCustomerInvoke)
      .op("Cleaned", &DressingRoom::Cleaned);
}

}  // namespace velto::game
