// The store over a long session: helpers that never jam each other, production points that
// never pile goods up, walkers that never leave the floor, and the customers' loose ends
// (a shelf opened while they wait, a dressing room booked by a customer that is gone).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/navigation.h"
#include "engine/prefs.h"
#include "engine/widgets.h"
#include "game/shell/GameFacts.h"
#include "game/staff/BillingDesk.h"
#include "game/staff/Customer.h"
#include "game/staff/CustomerPoints.h"
#include "game/staff/DressingRoom.h"
#include "game/staff/Helper.h"
#include "game/staff/HelperStationPoint.h"
#include "game/staff/HelperSpawner.h"
#include "game/shell/CoinsManager.h"
#include "game/goods/Shelf.h"
#include "game/goods/Item.h"
#include "game/goods/ItemSpawner.h"
#include "game/goods/ProductionPoint.h"
#include "game/store/Player.h"
#include "game/goods/CarryPile.h"
#include "scenes/store_values.h"
#include "tests/store_fixture.h"

using namespace velto;
using namespace velto::game;
namespace st = velto::scenes::store;

namespace {

struct StoreSession : velto::testing::StoreFixture {
  /// A launch with `coins`; `open` opens every area and both helper stations.
  void launch(int coins, bool open = true) {
    e = std::make_unique<Engine>();
    e->log.keep = true;
    e->log.toStderr = false;
    e->prefs().setInt(keys::Money, coins);
    if (open)
      for (int n : {1, 3, 4, 5, 6}) e->prefs().setString(keys::numbered(n, keys::Unlocked), "True");
    loadStore();
    avatar()->setPosition({-18, 0, -3});  // out of every volume that matters
    run(1);
  }
  HelperSpawner* window(int i) {
    return at("HelperStation " + std::to_string(i))->get<HelperStationPoint>()->window->get<HelperSpawner>();
  }
  Helper* hire(int i) {
    window(i)->BuyHelper();
    return window(i)->helper.get();
  }
  /// Every shown shelf but `kind`'s filled to capacity, so `kind` is the only job.
  void onlyJob(const std::string& kind) {
    for (Shelf* s : e->findAll<Shelf>())
      if (s->shelfFoodName != kind) stock(s->shelfFoodName, s->collectFoodCapacity - static_cast<int>(s->collectedItems.size()));
  }
  /// Goods standing in a production point's slots (not carried).
  int goodsAt(ProductionPoint* p) {
    int n = 0;
    for (Item* it : e->findAll<Item>())
      if (GameObject* parent = it->gameObject().parent(); parent && parent->parent() == &p->gameObject()) ++n;
    return n;
  }
  /// Pointer held at the joystick's origin and moved by (dx, dy) pixels.
  void holdJoystick(float dx, float dy) {
    e->input.queuePointer(Input::PointerAction::Down, 270, 300);
    run(1);
    e->input.queuePointer(Input::PointerAction::Move, 270 + dx, 300 + dy);
  }
};

}  // namespace

// --- Helpers ------------------------------------------------------------------------------------

// Two helpers sent after the same goods, or one sent to a standing point where another stands
// idle: each must give up pushing, and the shelf must keep being restocked.
TEST_F(StoreSession, HelpersNeverJamAtASlotOrAStandingPoint) {
  struct Case {
    const char* name;
    bool blockStand;  // an idle walker stands on the shelf's standing point
  };
  for (const Case c : {Case{"both hired at once, one job", false}, Case{"standing point taken", true}}) {
    SCOPED_TRACE(c.name);
    launch(5000);
    ASSERT_TRUE(runUntil([&] { return goodsAt(point("TShirt")) == st::kSlotColumns * st::kSlotRows; }, 30));
    onlyJob("TShirt");
    Shelf* shelf = this->shelf("TShirt");
    if (c.blockStand) {
      // Someone standing still where helpers stock: an agent that is never shoved.
      GameObject* idle = e->create("Idle walker");
      idle->setPosition(shelf->HelperPos->position());
      idle->add<NavAgent>(NavAgentDef{.radius = st::kHelperRadius});
    }
    if (!c.blockStand) {
      // One good left at the point, and the point not yet asking for more: both helpers go
      // for the one slot that holds something.
      ProductionPoint* p = point("TShirt");
      for (size_t i = 1; i < p->itemSpawners.size(); ++i) {
        ItemSpawner* slot = p->itemSpawners[i].get();
        GameObject* good = slot->itemObj.get();
        slot->ReadyToSpawn();
        e->destroy(good);
      }
      p->isItemSpaceAvailable = false;
    }
    Helper* a = hire(1);
    Helper* b = c.blockStand ? nullptr : hire(2);
    ASSERT_NE(a, nullptr);
    if (b) {
      // Side by side, so both reach the production row together.
      a->gameObject().setPosition({-18, 0, 4.5f});
      b->gameObject().setPosition({-16, 0, 4.5f});
    }
    // Customers take what is stocked: the shelf is emptied whenever goods arrive, so only
    // helpers that keep going keep filling it.
    int restocked = 0;
    for (int i = 0; i < 60 * 90; ++i) {
      run(1);
      if (!shelf->collectedItems.empty()) {
        restocked += static_cast<int>(shelf->collectedItems.size());
        for (auto& it : shelf->collectedItems)
          if (Item* good = it.get()) e->destroy(&good->gameObject());
        shelf->collectedItems.clear();
        shelf->MoveShelfTopTransform();
      }
      if (b && a->canCheck && b->canCheck && a->agent->hasPath() && b->agent->hasPath()) {
        const Vec3 d = a->agent->destination() - b->agent->destination();
        ASSERT_GT(std::hypot(d.x, d.z), 0.5f) << "two helpers sent to one slot, " << i / 60 << " s in";
      }
    }
    EXPECT_GE(restocked, 3 * st::kHelperMinimumCarry) << "restocking stopped";
  }
}

// --- Production -----------------------------------------------------------------------------------

TEST_F(StoreSession, ARefillFillsOnlyEmptySlots) {
  launch(0, false);
  ProductionPoint* p = point("Shoe");
  const int slots = st::kSlotColumns * st::kSlotRows;
  ASSERT_TRUE(runUntil([&] { return goodsAt(p) == slots; }, 30)) << "the crew's first trip stocks the point";
  struct Case {
    const char* name;
    int taken;
  };
  for (const Case c : {Case{"nothing taken", 0}, Case{"one taken", 1}, Case{"all but one taken", slots - 1}}) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < c.taken; ++i) {
      ItemSpawner* slot = p->itemSpawners[static_cast<size_t>(i)].get();
      GameObject* good = slot->itemObj.get();
      ASSERT_NE(good, nullptr);
      slot->ReadyToSpawn();
      e->destroy(good);
    }
    run(1);
    p->SpawnAllItems();
    p->SpawnAllItems();  // the crew passing twice before the first refill is due
    runFor(1);
    EXPECT_EQ(goodsAt(p), slots);
    for (const Ref<ItemSpawner>& s : p->itemSpawners) {
      EXPECT_EQ(s->gameObject().children().size(), 1u) << s->gameObject().path();
      EXPECT_TRUE(s->holdsGood());
    }
    EXPECT_FALSE(p->isItemSpaceAvailable);
  }
}

// --- The floor -----------------------------------------------------------------------------------

TEST_F(StoreSession, HoldingTheJoystickSouthFromTheEntranceStaysOnTheSidewalk) {
  launch(0, false);
  at("StartCanvas/StartPanel/Card/PlayButton")->get<Button>()->click();
  GameObject* a = avatar();
  a->setPosition(st::kAvatarStart);
  run(1);
  holdJoystick(0, -80);  // down on the screen: towards the camera, out of the door
  const float edge = -st::kHalfDepth - st::kSidewalkDepth;
  float lowest = 0, southmost = 0;
  for (int i = 0; i < 60 * 10; ++i) {
    run(1);
    lowest = std::min(lowest, a->position().y);
    southmost = std::min(southmost, a->position().z);
  }
  EXPECT_GT(southmost, edge) << "walked over the sidewalk's edge";
  EXPECT_GT(lowest, -0.05f) << "sank below the floor";
  EXPECT_LT(southmost, -st::kHalfDepth) << "it did walk out of the door";
}

TEST_F(StoreSession, WalkersBelowTheFloorAreBroughtBackToTheNearestWalkablePoint) {
  launch(5000);
  Helper* h = hire(1);
  ASSERT_TRUE(runUntil([&] { return e->findOne<Customer>() != nullptr; }, 5));
  run(5);
  struct Case {
    const char* name;
    GameObject* walker;
    Vec3 fallen;  // where it ends up
    Vec3 near;    // the walkable point expected nearby
  };
  const float sidewalkEdge = -st::kHalfDepth - st::kSidewalkDepth;
  const Case cases[] = {
      {"avatar off the south edge", avatar(), {0, -6, sidewalkEdge - 4}, {0, 0, sidewalkEdge}},
      {"avatar through the floor", avatar(), {-8, -1, -4}, {-8, 0, -4}},
      {"helper through the floor", &h->gameObject(), {12, -3, 6}, {12, 0, 6}},
      {"customer through the floor", &e->findOne<Customer>()->gameObject(), {6, -2, -10}, {6, 0, -10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.walker->setPosition(c.fallen);
    run(2);
    const Vec3 p = c.walker->position();
    EXPECT_GT(p.y, -0.1f);
    EXPECT_LT(std::hypot(p.x - c.near.x, p.z - c.near.z), 1.5f);
    Vec3 onMesh;
    EXPECT_TRUE(e->navigation().samplePosition(p, 0.2f, onMesh)) << "on the walkable floor";
  }
}

// --- Customers ------------------------------------------------------------------------------------

TEST_F(StoreSession, AWaitingCustomerTriesAShelfOpenedMeanwhile) {
  launch(0, false);
  // Every spot of the shelves shown at the start is taken: the first customers wait.
  for (CustomerPoints* p : e->findAll<CustomerPoints>()) p->fill = true;
  ASSERT_TRUE(runUntil([&] { return e->findAll<Customer>().size() >= 2; }, 5));
  runFor(2);
  for (Customer* c : e->findAll<Customer>()) ASSERT_FALSE(c->customerPoints.get());
  GameObject* area = e->findPath("Area Dress Pant");
  ASSERT_NE(area, nullptr);
  area->setActive(true);
  runFor(2);
  for (Customer* c : e->findAll<Customer>()) {
    CustomerPoints* spot = c->customerPoints.get();
    ASSERT_NE(spot, nullptr) << "still waiting";
    const std::string kind = spot->gameObject().parent()->get<Shelf>()->shelfFoodName;
    EXPECT_TRUE(kind == "Dress" || kind == "Pant") << kind;
  }
}

TEST_F(StoreSession, ACustomerGoneWithADressingRoomBookingFreesItUnlessItIsDressing) {
  struct Case {
    const char* name;
    bool inside;  // destroyed during the fitting
  };
  for (const Case c : {Case{"on its way to the room", false}, Case{"inside, dressing", true}}) {
    SCOPED_TRACE(c.name);
    launch(0, false);
    ASSERT_TRUE(runUntil([&] { return e->findOne<Customer>() != nullptr; }, 5));
    Customer* cust = e->findOne<Customer>();
    Item* shoe = e->instantiate(point("Shoe")->itemPrefabs.at(0)->gameObject(), cust->handPos.get())->get<Item>();
    cust->collectedFood = shoe;
    cust->canCollect = false;
    cust->FoodColected();
    DressingRoom* room = e->findOne<DressingRoom>();
    ASSERT_TRUE(room->isFill) << "reserved";
    if (c.inside) {
      cust->gameObject().setPosition(room->customerPoint->position());
      ASSERT_TRUE(runUntil([&] { return room->customer.get() == cust; }, 2));
    }
    e->destroy(&cust->gameObject());
    run(2);
    EXPECT_EQ(room->isFill, c.inside) << "a fitting under way ends with its own cleaning";
    if (c.inside) {
      // The fitting ends: garbage, the avatar cleans, the room is free.
      ASSERT_TRUE(runUntil([&] { return !room->isCleaned; }, 6));
      GameObject* garbage = nullptr;
      for (auto& child : room->gameObject().children())
        if (Item* it = child->get<Item>(); it && it->isGarbageItem) garbage = child.get();
      ASSERT_NE(garbage, nullptr);
      avatar()->setPosition(garbage->position());
      ASSERT_TRUE(runUntil([&] { return room->isCleaned; }, 2));
      avatar()->setPosition({-18, 0, -3});
      ASSERT_TRUE(runUntil([&] { return !room->isFill; }, 2));
    }
  }
}

TEST_F(StoreSession, CarryLimitUpgradeStopsAtTheTopEvenWhenCalledByName) {
  launch(100000, false);
  Player* player = avatar()->get<Player>();
  CarryPile* carry = pile();
  carry->maxItemPlayerCarry = Player::kTopCarryLimit - 1;
  player->IncreasePlayerCapacity();
  EXPECT_EQ(carry->maxItemPlayerCarry, Player::kTopCarryLimit);
  const int coins = e->prefs().getInt(keys::Money, 0);
  const int price = player->playerCapacityBuyAmount;
  for (int i = 0; i < 3; ++i) player->IncreasePlayerCapacity();
  EXPECT_EQ(carry->maxItemPlayerCarry, Player::kTopCarryLimit);
  EXPECT_EQ(e->prefs().getInt(keys::Money, 0), coins) << "nothing taken";
  EXPECT_EQ(player->playerCapacityBuyAmount, price);
}

TEST_F(StoreSession, TheHeadOfTheQueueThatSteppedInWhileTheCounterWasBusyIsServedWhenItFrees) {
  launch(0, false);
  ASSERT_TRUE(runUntil([&] { return e->findOne<Customer>() != nullptr; }, 5));
  run(5);
  Customer* c = e->findOne<Customer>();
  BillingDesk* desk = e->findOne<BillingDesk>();
  // Busy with somebody else, the customer queues with its good and steps into slot 0.
  desk->isCounterEmpty = false;
  Item* good = e->instantiate(point("TShirt")->itemPrefabs.at(0)->gameObject(), c->handPos.get())->get<Item>();
  c->collectedFood = good;
  c->canCollect = false;
  c->GoToBillingCounter();
  c->gameObject().setPosition(desk->billingQue[0]->position());
  run(10);
  ASSERT_EQ(desk->currentCustomer.get(), nullptr) << "not taken while busy";
  // The counter frees (its customer gone) with the head already inside; the avatar serves.
  desk->isCounterEmpty = true;
  avatar()->setPosition(st::kCashierSpot);
  EXPECT_TRUE(runUntil([&] { return !c->collectedFood.get(); }, 3)) << "the queue waits for good";
  EXPECT_EQ(desk->currentCustomer.get(), c);
}
