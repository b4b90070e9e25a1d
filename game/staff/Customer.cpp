#include "game/staff/Customer.h"

#include <algorithm>

#include "engine/animation.h"
#include "engine/class_builder.h"
#include "engine/log.h"
#include "engine/navigation.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/tween.h"
#include "game/shell/GameFacts.h"
#include "game/staff/BillingDesk.h"
#include "game/staff/CustomerPoints.h"
#include "game/staff/CustomerSpawner.h"
#include "game/staff/DressingRoom.h"
#include "game/goods/Shelf.h"
#include "game/goods/MoneyStack.h"

namespace velto::game {

namespace {
constexpr float kNotePower = 4;
constexpr float kNoteTime = 0.4f;
constexpr float kToQueueDelay = 0.5f;

// The shown spots of a shelf, in hierarchy order.
void spotsOf(GameObject& o, std::vector<CustomerPoints*>& out) {
  if (!o.activeInHierarchy()) return;
  if (auto* p = o.get<CustomerPoints>()) out.push_back(p);
  for (auto& c : o.children()) spotsOf(*c, out);
}

bool hasFreeSpot(GameObject& o) {
  if (!o.activeInHierarchy()) return false;
  if (auto* p = o.get<CustomerPoints>(); p && !p->fill) return true;
  for (auto& c : o.children())
    if (hasFreeSpot(*c)) return true;
  return false;
}

// Customers come and go all day: a leaving customer's list of shelves is kept for one who
// arrives, so a new customer's first reading allocates nothing once the store has run a while.
constexpr size_t kSpareShelfLists = 64;
std::vector<std::vector<Ref<GameObject>>>& spareShelfLists() {
  static thread_local std::vector<std::vector<Ref<GameObject>>> spare = [] {
    std::vector<std::vector<Ref<GameObject>>> v;
    v.reserve(kSpareShelfLists);
    return v;
  }();
  return spare;
}
}  // namespace

void Customer::onStart() {
  Engine& e = engine();
  billingDesk = e.findOne<BillingDesk>();
  agent = gameObject().get<NavAgent>();
  if (NavAgent* a = agent.get()) a->updateRotation = true;
  readShelves();
  WalkToShelf();
}

void Customer::readShelves() {
  // Waiting customers read the shelves every second: the lists keep their room.
  static std::vector<GameObject*> shown;
  engine().findAllWithTag(tags::Shelf, shown);
  if (auto& spare = spareShelfLists(); availableShelfs.capacity() == 0 && !spare.empty()) {
    availableShelfs.swap(spare.back());
    spare.pop_back();
  }
  availableShelfs.clear();
  availableShelfs.reserve(shown.size());
  for (GameObject* s : shown) availableShelfs.push_back(s);
}

void Customer::WalkToShelf() {
  if (goToBillingCounter || !canCollect || customerPoints.get()) return;
  const Vec3 to = FindShelf();
  if (NavAgent* a = agent.get(); a && customerPoints.get()) a->setDestination(to);
}

Vec3 Customer::FindShelf() {
  // Spots are freed only by other customers moving on, so drawing shelves until one has a
  // free spot would never end while none has: check first, and look again a little later.
  // A shelf opened since the list was read may have one: a waiting customer reads it again.
  const auto anyFree = [this] {
    for (const Ref<GameObject>& s : availableShelfs)
      if (GameObject* o = s.get(); o && hasFreeSpot(*o)) return true;
    return false;
  };
  bool any = anyFree();
  if (!any) {
    readShelves();
    any = anyFree();
  }
  if (!any) {
    if (!isInvoking("WalkToShelf")) invoke("WalkToShelf", kNoSpotRetry);
    return gameObject().position();
  }
  Engine& e = engine();
  static std::vector<CustomerPoints*> spots;
  for (;;) {
    const int i = e.random.range(0, static_cast<int>(availableShelfs.size()));
    GameObject* shelf = availableShelfs[static_cast<size_t>(i)].get();
    if (!shelf) continue;
    spots.clear();
    spotsOf(*shelf, spots);
    for (CustomerPoints* p : spots)
      if (!p->fill) {
        p->fill = true;
        customerPoints = p;
        return p->gameObject().position();
      }
  }
}

void Customer::onTriggerEnter(Collider& other) {
  GameObject& o = other.gameObject();
  if (o.tag == tags::CustomerPoint) {
    // Its own spot: face the shelf.
    CustomerPoints* spot = customerPoints.get();
    if (!goToBillingCounter && spot && o.get<CustomerPoints>() == spot) {
      if (NavAgent* a = agent.get()) a->updateRotation = false;
      gameObject().setRotation(o.rotation());
    }
  } else if (o.tag == tags::Exit) {
    if (leaving_) return;
    leaving_ = true;
    if (auto* spawner = o.getInParent<CustomerSpawner>()) spawner->SpawnCustomer();
    engine().destroy(&gameObject());  // with the package box it carries
  }
}

void Customer::onTriggerStay(Collider& other) {
  GameObject& o = other.gameObject();
  if (o.tag != tags::Shelf || !canCollect) return;
  Shelf* shelf = o.get<Shelf>();
  if (!shelf || shelf->collectedItems.empty() || !ReachedDestinationOrGaveUp()) return;
  Item* item = shelf->collectedItems.back().get();
  shelf->collectedItems.pop_back();
  shelf->MoveShelfTopTransform();
  if (!item) return;  // a good destroyed while on the shelf: try the next one next step
  item->GotoCustomer(handPos, &gameObject());
  collectedFood = item;
  if (Animator* a = anim.get()) a->setBool("Carry", true);
  canCollect = false;
}

void Customer::FoodColected() {
  Item* food = collectedFood.get();
  if (!food) return;
  if (food->itemName == "Shoe") {
    static std::vector<DressingRoom*> rooms;
    engine().findAll(rooms);
    for (DressingRoom* room : rooms) {
      if (room->isFill) continue;
      room->isFill = true;
      room_ = room;
      if (NavAgent* a = agent.get()) {
        if (GameObject* p = room->customerPoint.get()) a->setDestination(p->position());
        a->updateRotation = true;
      }
      return;  // the room sends it on to the desk
    }
  }
  invoke("GoToBillingCounter", kToQueueDelay);
}

void Customer::GoToBillingCounter() {
  goToBillingCounter = true;
  room_.reset();  // the room's own cleaning frees it from here on
  NavAgent* a = agent.get();
  if (a) a->updateRotation = true;
  if (CustomerPoints* spot = customerPoints.get()) spot->fill = false;
  if (a) a->isStopped = false;
  BillingDesk* desk = billingDesk.get();
  if (!desk) {
    engine().log.warning("Customer: no billing desk; leaving");
    GoToExit();
    return;
  }
  // Once in a life: a second call (a room seeing the same customer step in twice) must not
  // queue it twice, which would leave a slot nobody ever fills.
  for (const Ref<Customer>& c : desk->customersForBilling)
    if (c.get() == this) return;
  desk->customersForBilling.push_back(this);
  desk->ArrangeCustomersInQue();
}

void Customer::GoToExit() {
  BillingDesk* desk = billingDesk.get();
  if (desk) std::erase_if(desk->customersForBilling, [this](const Ref<Customer>& c) { return c.get() == this; });
  if (NavAgent* a = agent.get())
    if (GameObject* exit = exitTransform.get()) a->setDestination(exit->position());
  if (desk) desk->ArrangeCustomersInQue();
}

void Customer::PayMoney(Ref<MoneyStack> moneyStack) {
  MoneyStack* stack = moneyStack.get();
  GameObject* note = moneyPrefab.get();
  if (!stack || !note) return;
  Engine& e = engine();
  const Vec3 here = gameObject().position();
  const Quat quarter = Quat::euler({0, 90, 0});
  for (int i = 0; i < kNotesPerPayment; ++i) {
    const Vec3 aim = stack->TakeNextNotePosition();
    GameObject* n = e.instantiate(*note, here, quarter);
    Ref<GameObject> noteRef = n;
    e.tweens.jump(n, JumpDef{.to = aim, .power = kNotePower, .jumps = 1, .duration = kNoteTime}).onComplete([moneyStack, noteRef] {
      if (MoneyStack* s = moneyStack.get()) s->NoteLanded(noteRef);
    });
  }
}

bool Customer::ReachedDestinationOrGaveUp() {
  NavAgent* a = agent.get();
  if (!a) return true;
  if (a->pathPending()) return false;
  if (a->remainingDistance() > a->stoppingDistance) return false;
  return !a->hasPath() || a->velocity().lengthSq() == 0;
}

void Customer::SetAnimation() {
  NavAgent* a = agent.get();
  Animator* an = anim.get();
  if (!a || !an) return;
  const bool walking = a->remainingDistance() > a->stoppingDistance;
  if (walking != an->getBool("Run")) an->setBool("Run", walking);
}

void Customer::onUpdate() {
  if (counterLook && ReachedDestinationOrGaveUp()) {
    if (GameObject* t = target.get()) gameObject().setRotation(t->rotation());
    counterLook = false;
  }
  SetAnimation();
}

void Customer::onDestroy() {
  // A customer gone before it reached the desk (it touched the exit on its way) gives its
  // spot back, and nobody waits in line behind a customer that no longer exists.
  if (!goToBillingCounter)
    if (CustomerPoints* spot = customerPoints.get()) spot->fill = false;
  // A room it reserved but never stepped into would stay booked for good. One it is dressing
  // in goes on with the fitting (garbage, cleaning) and is freed by that.
  if (DressingRoom* room = room_.get(); room && room->customer.get() != this) room->isFill = false;
  if (BillingDesk* desk = billingDesk.get()) {
    const size_t before = desk->customersForBilling.size();
    std::erase_if(desk->customersForBilling, [this](const Ref<Customer>& c) { return !c.get() || c.get() == this; });
    if (desk->customersForBilling.size() != before) desk->ArrangeCustomersInQue();
  }
  if (auto& spare = spareShelfLists(); availableShelfs.capacity() > 0 && spare.size() < kSpareShelfLists) {
    availableShelfs.clear();
    spare.push_back(std::move(availableShelfs));
  }
}

void Customer::reflect(ClassBuilder<Customer>& c) {
  c.field("availableShelfs", &Customer::availableShelfs)
      .field("collectedFood", &Customer::collectedFood)
      .field("goToBillingCounter", &Customer::goToBillingCounter)
      .field("canCollect", &Customer::canCollect)
      .field("counterLook", &Customer::counterLook)
      .field("billingDesk", &Customer::billingDesk)
      .field("handPos", &Customer::handPos)
      .field("exitTransform", &Customer::exitTransform)
      .field("target", &Customer::target)
      .field("moneyPrefab", &Customer::moneyPrefab)
      .field("agent", &Customer::agent)
      .field("anim", &Customer::anim)
      .field("customerPoints", &Customer::customerPoints)
      .op("FindShelf", &Customer::FindShelf)
      .op("FoodColected", &Customer::FoodColected)
      .op("GoToBillingCounter", &Customer::GoToBillingCounter)
      .op("GoToExit", &Customer::GoToExit)
      .op("PayMoney", &Customer::PayMoney)
      .op("ReachedDestinationOrGaveUp", &Customer::ReachedDestinationOrGaveUp)
      .op("SetAnimation", &Customer::SetAnimation)
      .op("WalkToShelf", &Customer::WalkToShelf);
}

}  // namespace velto::game
