// Customers in the store as the game runs them: spawning and replacing, reserving spots,
// taking goods, the billing desk's queue and service, and the dressing rooms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "engine/animation.h"
#include "engine/engine.h"
#include "engine/navigation.h"
#include "engine/physics.h"
#include "game/shell/GameFacts.h"
#include "game/staff/BillingDesk.h"
#include "game/staff/Customer.h"
#include "game/staff/CustomerPoints.h"
#include "game/staff/CustomerSpawner.h"
#include "game/staff/DressingRoom.h"
#include "game/goods/Shelf.h"
#include "game/goods/Item.h"
#include "game/goods/ProductionPoint.h"
#include "game/goods/MoneyStack.h"
#include "game/goods/CarryPile.h"
#include "scenes/store_values.h"
#include "tests/store_fixture.h"

using namespace velto;
using namespace velto::game;
namespace st = velto::scenes::store;

namespace {

constexpr double kDt = 1.0 / 60.0;

/// Degrees between the ways two rotations face.
float angleBetween(Quat a, Quat b) {
  const Vec3 fa = a.rotate(Vec3::forward()), fb = b.rotate(Vec3::forward());
  return std::acos(std::clamp(fa.x * fb.x + fa.y * fb.y + fa.z * fb.z, -1.0f, 1.0f)) * kRad2Deg;
}

struct StoreCustomers : velto::testing::StoreFixture {
  void SetUp() override {
    e = std::make_unique<Engine>();
    record();
    loadStore();
    parkAvatar();
    run(1);
  }
  BillingDesk* desk() { return at("BillingDesk")->get<BillingDesk>(); }
  std::vector<Customer*> customers() { return e->findAll<Customer>(); }
  /// Keeps the avatar out of every volume that matters (north-east corner of the store).
  void parkAvatar() { avatar()->setPosition({17, 0, 6}); }
  void standAtDesk() { avatar()->setPosition(st::kCashierSpot); }
  /// A customer spawned now, walking in from the spawner.
  Customer* spawnOne() {
    auto before = customers();
    at("CustomerSpawner")->get<CustomerSpawner>()->SpawnCustomer();
    run(2);
    for (Customer* c : customers())
      if (std::find(before.begin(), before.end(), c) == before.end()) return c;
    ADD_FAILURE() << "no customer spawned";
    return nullptr;
  }
  /// Waits for the customers of the start to be in and standing at their spots.
  void waitForStartCustomers() {
    ASSERT_TRUE(runUntil([&] { return customers().size() == 2; }, 4));
    ASSERT_TRUE(runUntil([&] {
      for (Customer* c : customers())
        if (!c->ReachedDestinationOrGaveUp() || !c->customerPoints.get()) return false;
      return true;
    }, 30));
  }
  int notes(MoneyStack* m) { return static_cast<int>(m->money.size()); }
};

// --- Spawning, spots, taking a good ----------------------------------------------------------

TEST_F(StoreCustomers, OneCustomerPerShownShelfFromSeveralLooksAndEveryLeaverIsReplaced) {
  auto* spawner = at("CustomerSpawner")->get<CustomerSpawner>();
  EXPECT_EQ(spawner->prefabCount, static_cast<int>(st::kCustomerLooks.size()));
  EXPECT_EQ(e->findAllWithTag(tags::Shelf).size(), 2u);
  run(static_cast<int>(0.9 / kDt));
  EXPECT_TRUE(customers().empty()) << "the first arrives 1 s after the start at the earliest";
  runFor(2.2);
  ASSERT_EQ(customers().size(), 2u);
  for (Customer* c : customers()) {
    EXPECT_EQ(c->gameObject().tag, tags::Customer);
    EXPECT_EQ(c->exitTransform.get(), at("CustomerSpawner/ExitPoint"));
    EXPECT_TRUE(c->agent.get()->isOnNavMesh());
  }
  // Customers come in several looks.
  std::set<int> looks;
  for (int i = 0; i < 30; ++i) {
    spawner->SpawnCustomer();
    looks.insert(spawner->randomIndex);
  }
  EXPECT_GE(looks.size(), 4u);
  run(2);
  const size_t crowd = customers().size();
  // One that touches the exit volume on its way in is destroyed and replaced; its spot is freed.
  Customer* c = customers().front();
  CustomerPoints* spot = c->customerPoints.get();
  c->gameObject().setPosition(st::kExitVolume - Vec3{0, 1, 0});
  run(3);
  const auto now = customers();
  EXPECT_EQ(now.size(), crowd);
  EXPECT_TRUE(std::find(now.begin(), now.end(), c) == now.end());
  ASSERT_NE(spot, nullptr);
  EXPECT_FALSE(spot->fill);
}

TEST_F(StoreCustomers, SpotsAreNeverSharedAndACrowdWithoutSpotsWaitsWithoutStalling) {
  // Two shelves with two spots each; eight customers.
  waitForStartCustomers();
  std::vector<Customer*> crowd = customers();
  for (int i = 0; i < 6; ++i) crowd.push_back(spawnOne());
  run(2);
  std::set<CustomerPoints*> taken;
  int waiting = 0;
  for (Customer* c : crowd) {
    if (CustomerPoints* p = c->customerPoints.get()) {
      EXPECT_TRUE(taken.insert(p).second) << "two customers on one spot";
      EXPECT_TRUE(p->fill);
    } else {
      ++waiting;
    }
  }
  EXPECT_EQ(taken.size(), 4u);
  EXPECT_EQ(waiting, 4);
  // A customer leaving its spot for the desk frees it for one of the waiting.
  stock("TShirt", 2);
  ASSERT_TRUE(runUntil([&] { return !desk()->customersForBilling.empty(); }, 10));
  ASSERT_TRUE(runUntil([&] {
    int holders = 0;
    for (Customer* c : crowd)
      if (c->customerPoints.get() && !c->goToBillingCounter) ++holders;
    return holders == 4;
  }, 5));
}

TEST_F(StoreCustomers, WaitingCustomerFacesTheShelfAndTakesTheTopGoodOnceStocked) {
  // The shoe shelf's spots are taken: both customers of the start come to the t-shirts.
  for (auto& ch : shelf("Shoe")->gameObject().children())
    if (auto* p = ch->get<CustomerPoints>()) p->fill = true;
  waitForStartCustomers();
  std::vector<Customer*> here;
  for (Customer* k : customers())
    if (k->customerPoints.get()->gameObject().parent() == &shelf("TShirt")->gameObject()) here.push_back(k);
  ASSERT_EQ(here.size(), 2u);
  Customer* c = here[0];
  GameObject* spot = &c->customerPoints.get()->gameObject();
  EXPECT_LT(distance(c->gameObject().position(), spot->position()), 0.3f);
  EXPECT_LT(angleBetween(c->gameObject().rotation(), spot->rotation()), 1.0f) << "faces the shelf";
  EXPECT_FALSE(c->agent.get()->updateRotation);
  runFor(2);
  EXPECT_FALSE(c->collectedFood.get()) << "an empty shelf keeps it waiting";
  stock("TShirt", 3);
  Item* top = shelf("TShirt")->collectedItems.back().get();
  run(3);
  // Both waiting there take one each, the first checked the top one.
  if (c->collectedFood.get() != top) c = here[1];
  spot = &c->customerPoints.get()->gameObject();
  EXPECT_EQ(c->collectedFood.get(), top);
  EXPECT_EQ(shelf("TShirt")->collectedItems.size(), 1u);
  EXPECT_FALSE(c->canCollect);
  EXPECT_TRUE(c->anim.get()->getBool("Carry"));
  // It lands in the hand, and 0.5 s later the customer heads for the queue.
  runFor(0.45);
  EXPECT_EQ(top->gameObject().parent(), c->handPos.get());
  EXPECT_FALSE(c->goToBillingCounter);
  runFor(0.5);
  EXPECT_TRUE(c->goToBillingCounter);
  EXPECT_FALSE(spot->get<CustomerPoints>()->fill);
  ASSERT_EQ(desk()->customersForBilling.size(), 2u);
  EXPECT_EQ(desk()->customersForBilling[0].get(), c);
  EXPECT_EQ(c->target.get(), desk()->billingQue[0].get());
  runFor(3);
  EXPECT_EQ(shelf("TShirt")->collectedItems.size(), 1u) << "one good in a life";
}

// --- The billing desk -------------------------------------------------------------------------

struct DeskQueue : StoreCustomers {
  /// `n` customers holding a good, queued in order.
  std::vector<Customer*> queue(int n) {
    std::vector<Customer*> out;
    for (int i = 0; i < n; ++i) {
      Customer* c = spawnOne();
      giveGood(c);
      c->GoToBillingCounter();
      out.push_back(c);
    }
    return out;
  }
  void giveGood(Customer* c) {
    auto* point = at("Production/ProductionPoint TShirt")->get<ProductionPoint>();
    GameObject* o = e->instantiate(point->itemPrefabs.at(0)->gameObject(), c->handPos.get());
    c->collectedFood = o->get<Item>();
    o->get<Item>()->goToPlayer = false;
    if (CustomerPoints* p = c->customerPoints.get()) p->fill = false;
    c->customerPoints = {};
    c->canCollect = false;
  }
  bool standing(Customer* c, GameObject* slot) {
    return c->ReachedDestinationOrGaveUp() && distance(c->gameObject().position(), slot->position()) < 0.3f;
  }
};

TEST_F(DeskQueue, HeadIsServedOnlyWhileTheAvatarStandsThereAndTheQueueClosesUp) {
  auto q = queue(3);
  BillingDesk* d = desk();
  ASSERT_TRUE(runUntil([&] {
    for (int i = 0; i < 3; ++i)
      if (!standing(q[i], d->billingQue[i].get())) return false;
    return true;
  }, 30));
  run(1);
  for (int i = 0; i < 3; ++i)
    EXPECT_LT(angleBetween(q[i]->gameObject().rotation(), d->billingQue[i]->rotation()), 1.0f) << i;
  // Accepted at slot 0, but nobody is served while the avatar is away.
  EXPECT_FALSE(d->isCounterEmpty);
  EXPECT_EQ(d->currentCustomer.get(), q[0]);
  runFor(2);
  EXPECT_TRUE(q[0]->collectedFood.get());
  MoneyStack* stack = d->moneyStack.get();
  EXPECT_EQ(notes(stack), 0);

  // Nudged out of the volume and back while waiting: still the one to serve.
  Collider& headBody = *q[0]->gameObject().get<Collider>();
  d->onTriggerExit(headBody);
  EXPECT_FALSE(d->customer);
  d->onTriggerEnter(headBody);
  EXPECT_TRUE(d->customer);
  EXPECT_EQ(d->currentCustomer.get(), q[0]);

  // The avatar steps in: the service runs to its end even though the avatar leaves at once.
  standAtDesk();
  run(4);  // in on one physics step, staying on the next
  EXPECT_FALSE(q[0]->collectedFood.get()) << "the good flies into the box";
  ASSERT_TRUE(d->packageBox.get());
  GameObject* box = d->packageBox.get();
  parkAvatar();
  runFor(0.5);
  EXPECT_EQ(box->get<Animator>()->state, "Packed");
  // Back in during the service: still one box and one payment.
  standAtDesk();
  run(3);
  parkAvatar();
  runFor(1.0);
  EXPECT_EQ(box->parent(), &q[0]->gameObject()) << "the box is in the customer's hand";
  EXPECT_FALSE(d->packageBox.get());
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), st::kTillClip), 1);
  runFor(0.5);
  EXPECT_EQ(notes(stack), 2);
  EXPECT_TRUE(d->isCounterEmpty);
  ASSERT_EQ(d->customersForBilling.size(), 2u);
  EXPECT_EQ(d->customersForBilling[0].get(), q[1]);
  EXPECT_EQ(q[1]->target.get(), d->billingQue[0].get());
  EXPECT_EQ(q[2]->target.get(), d->billingQue[1].get());
  ASSERT_TRUE(runUntil([&] { return standing(q[1], d->billingQue[0].get()) && standing(q[2], d->billingQue[1].get()); }, 10));
  EXPECT_EQ(d->currentCustomer.get(), q[1]);
  runFor(2);
  EXPECT_EQ(notes(stack), 2) << "no avatar, no service";

  // The served one walks out and is replaced by a newcomer.
  const size_t crowd = customers().size();
  bool gone = runUntil([&] {
    const auto now = customers();
    return std::find(now.begin(), now.end(), q[0]) == now.end();
  }, 30);
  if (!gone) {
    Vec3 p = q[0]->gameObject().position(), dd = q[0]->agent.get()->destination();
    ADD_FAILURE() << p.x << "," << p.z << " -> " << dd.x << "," << dd.z;
  }
  ASSERT_TRUE(gone);
  EXPECT_EQ(customers().size(), crowd);
}

TEST_F(DeskQueue, JoiningCustomersTakeTheNextSlotAndTheOnesAheadAreNotResent) {
  auto q = queue(2);
  BillingDesk* d = desk();
  Vec3 dest0 = q[0]->agent.get()->destination(), dest1 = q[1]->agent.get()->destination();
  q[0]->counterLook = q[1]->counterLook = false;
  auto more = queue(1);
  EXPECT_EQ(more[0]->target.get(), d->billingQue[2].get());
  EXPECT_FALSE(q[0]->counterLook);
  EXPECT_FALSE(q[1]->counterLook);
  EXPECT_EQ(q[0]->agent.get()->destination(), dest0);
  EXPECT_EQ(q[1]->agent.get()->destination(), dest1);
}

TEST_F(DeskQueue, CustomerWithoutAGoodIsNeverAcceptedAndArrivedOnesStayInLine) {
  BillingDesk* d = desk();
  standAtDesk();
  Customer* empty = spawnOne();
  empty->customerPoints.get()->fill = false;
  empty->customerPoints = {};
  empty->canCollect = false;
  empty->agent.get()->setDestination(d->billingQue[0]->position());
  ASSERT_TRUE(runUntil([&] { return standing(empty, d->billingQue[0].get()); }, 30));
  runFor(1);
  EXPECT_TRUE(d->isCounterEmpty);
  EXPECT_FALSE(d->customer);
  EXPECT_EQ(notes(d->moneyStack.get()), 0);
  empty->agent.get()->setDestination(st::kExitPoint);

  // A line of customers held at the counter (avatar away) keeps still while others walk by.
  parkAvatar();
  auto q = queue(4);
  ASSERT_TRUE(runUntil([&] {
    for (int i = 0; i < 4; ++i)
      if (!standing(q[i], d->billingQue[i].get())) return false;
    return true;
  }, 40));
  std::vector<Vec3> held;
  for (Customer* c : q) held.push_back(c->gameObject().position());
  // Walkers cross the line both ways.
  for (int i = 0; i < 6; ++i) {
    Customer* w = spawnOne();
    w->customerPoints.get()->fill = false;
    w->customerPoints = {};
    w->canCollect = false;
    w->agent.get()->setDestination(i % 2 ? Vec3{8, 0, -12} : Vec3{8, 0, 0});
  }
  runFor(12);
  for (size_t i = 0; i < q.size(); ++i)
    EXPECT_LT(distance(q[i]->gameObject().position(), held[i]), 1e-3f) << "customer " << i << " was shoved";
}

// --- Dressing rooms ---------------------------------------------------------------------------

TEST_F(StoreCustomers, ShoeCustomerUsesAFreeRoomPaysThereAndLeavesGarbageThatBlocksTheRoom) {
  waitForStartCustomers();
  auto* room = at("DressingRoom 1")->get<DressingRoom>();
  stock("Shoe", 1);
  Customer* c = nullptr;
  run(3);
  for (Customer* k : customers())
    if (k->collectedFood.get()) c = k;
  if (!c) GTEST_SKIP() << "both went to the t-shirt shelf";
  ASSERT_TRUE(runUntil([&] { return room->isFill; }, 3));
  EXPECT_TRUE(c->customerPoints.get()->fill) << "the spot stays reserved during the fitting";
  bool in = runUntil([&] { return room->customer.get() == c; }, 20);
  if (!in) {
    Vec3 p = c->gameObject().position(), d = c->agent.get()->destination();
    ADD_FAILURE() << p.x << "," << p.z << " -> " << d.x << "," << d.z << " pending " << c->agent.get()->pathPending() << " rem " << c->agent.get()->remainingDistance();
  }
  ASSERT_TRUE(in);
  MoneyStack* fee = room->moneyStack.get();
  // Jostled out at the curtain and in again: still one fee, one fitting, one place in line.
  room->onTriggerEnter(*c->gameObject().get<Collider>());
  runFor(0.45);
  EXPECT_EQ(notes(fee), 2) << "the fee lands before the curtain closes";
  EXPECT_EQ(room->curtainAnim.get()->state, "CurtainClose");
  EXPECT_TRUE(c->anim.get()->getBool("Dressing"));
  EXPECT_FALSE(c->goToBillingCounter);
  ASSERT_TRUE(runUntil([&] { return c->goToBillingCounter; }, 5));
  runFor(0.5);
  EXPECT_EQ(std::count_if(desk()->customersForBilling.begin(), desk()->customersForBilling.end(),
                          [c](const Ref<Customer>& q) { return q.get() == c; }), 1);
  EXPECT_EQ(notes(fee), 2);
  EXPECT_EQ(room->curtainAnim.get()->state, "CurtainOpen");
  EXPECT_FALSE(c->anim.get()->getBool("Dressing"));
  EXPECT_FALSE(room->isCleaned);
  EXPECT_TRUE(room->cleaningSign.get()->activeSelf());
  EXPECT_FALSE(room->playerBoundry.get()->activeSelf());
  GameObject* garbage = nullptr;
  for (auto& ch : room->gameObject().children())
    if (auto* it = ch->get<Item>(); it && it->isGarbageItem) garbage = ch.get();
  ASSERT_NE(garbage, nullptr);

  // A dirty room takes nobody: the next shoe customer goes straight to the queue.
  Customer* next = spawnOne();
  next->customerPoints.get()->fill = false;
  next->customerPoints = {};
  next->canCollect = false;
  auto* shoeTmpl = at("Production/ProductionPoint Shoe")->get<ProductionPoint>()->itemPrefabs.at(0).get();
  GameObject* held = e->instantiate(shoeTmpl->gameObject(), next->handPos.get());
  next->collectedFood = held->get<Item>();
  next->FoodColected();
  runFor(0.6);
  EXPECT_TRUE(next->goToBillingCounter);
  EXPECT_EQ(room->customer.get(), c);

  // The avatar walks in, picks the garbage up (the sign goes at once) and walks out: free.
  avatar()->setPosition(room->customerPoint.get()->position());
  run(3);
  EXPECT_TRUE(room->isCleaned);
  EXPECT_FALSE(room->cleaningSign.get()->activeSelf());
  EXPECT_TRUE(room->isFill) << "free only once the avatar has left";
  parkAvatar();
  run(3);
  EXPECT_FALSE(room->isFill);
  EXPECT_TRUE(room->playerBoundry.get()->activeSelf());
}

TEST_F(StoreCustomers, ShoeCustomerSkipsATakenRoomForTheNextFreeOne) {
  auto rooms = e->findAll<DressingRoom>();
  ASSERT_EQ(rooms.size(), 1u) << "room 2 opens with its buy point";
  at("DressingRoom 2");
  e->findPath("DressingRoom 2")->setActive(true);
  rooms = e->findAll<DressingRoom>();
  ASSERT_EQ(rooms.size(), 2u);
  rooms[0]->isFill = true;
  Customer* c = spawnOne();
  auto* shoeTmpl = at("Production/ProductionPoint Shoe")->get<ProductionPoint>()->itemPrefabs.at(0).get();
  c->collectedFood = e->instantiate(shoeTmpl->gameObject(), c->handPos.get())->get<Item>();
  c->canCollect = false;
  c->FoodColected();
  EXPECT_TRUE(rooms[1]->isFill);
  EXPECT_LT(distance(c->agent.get()->destination(), rooms[1]->customerPoint.get()->position()), 0.2f);
  runFor(1);
  EXPECT_FALSE(c->goToBillingCounter);
}

}  // namespace
