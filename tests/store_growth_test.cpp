// The store as it grows: buy points paid step by step and kept across visits, the areas they
// open joining the walkable mesh, the carry-limit upgrade, the avatar's entry dispatch, the
// storage crew's trips, the automatic doors, and waypoint walkers on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "engine/animation.h"
#include "engine/engine.h"
#include "engine/navigation.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/rendering.h"
#include "engine/time.h"
#include "engine/widgets.h"
#include "game/shell/GameFacts.h"
#include "game/shell/TutorialMarkers.h"
#include "game/shell/Tutorial.h"
#include "game/staff/BillingDesk.h"
#include "game/staff/Customer.h"
#include "game/staff/CustomerPoints.h"
#include "game/staff/CustomerSpawner.h"
#include "game/staff/RouteWalker.h"
#include "game/store/BuyPoint.h"
#include "game/shell/CoinsManager.h"
#include "game/goods/Item.h"
#include "game/goods/ItemSpawner.h"
#include "game/goods/ProductionPoint.h"
#include "game/store/Player.h"
#include "game/goods/CarryPile.h"
#include "game/store/Scroll.h"
#include "game/store/SkinShop.h"
#include "game/store/StorageCrew.h"
#include "game/store/StoreSceneLoader.h"
#include "scenes/build_indices.h"
#include "scenes/store_values.h"
#include "tests/store_fixture.h"

using namespace velto;
using namespace velto::game;
namespace st = velto::scenes::store;

namespace {

// Drives the store scene by placing the avatar and writing the saved coins, then stepping frames
// and reading back components, prefs, recorded sounds and haptics. The fixture's tests share one
// engine per test. load() brings the scene up again in that same engine, so saved values carry
// over while scene objects have to be looked up anew. An action takes effect in the frames that
// follow it, so checks come after a run() or runUntil() long enough for the timer, physics step or
// walk involved. The waypoint tests at the end skip the scene and build a bare engine with just
// the objects they need.
constexpr double kDt = 1.0 / 60.0;
// The carry limit is saved under the scene name joined to the capacity key, so a check has to
// build the same joined key to find it.
const std::string kCapacityKey = std::string(velto::game::scenes::StoreName) + keys::PlayerCapacity;

// Fixture with a fresh engine and a loaded store for each test. Helpers that look up components
// search the current scene on each call, so they stay valid after load(), unlike pointers a test
// has kept.
struct StoreGrowth : velto::testing::StoreFixture {
  void SetUp() override {
    e = std::make_unique<Engine>();
    // Recording starts before the first load and stays attached through later ones. Sounds are
    // limited to this manager, while haptic pulses are recorded whatever their source.
    record("AudioManager");
    load();
  }
  // Also serves as "the player comes back": the engine and its prefs stay, the scene starts over.
  // The two frames let the new scene run before anything is checked.
  void load() {
    loadStore();
    run(2);
  }
  CoinsManager* coins() { return e->findOne<CoinsManager>(); }
  // Writes the saved coins directly, then runs one frame so that the labels catch up. Call it
  // before stepOn(): with the avatar already on a buy point, that frame could spend some of the
  // coins.
  void setBalance(int coinsNow) {
    e->prefs().setInt(keys::Money, coinsNow);
    run(1);
  }
  int balance() { return e->prefs().getInt(keys::Money); }
  /// The buy point numbered srNo, if it stands (shown) in the scene.
  BuyPoint* point(int srNo) {
    // A bought point can linger until its destruction is carried out, so one marked for it counts
    // as gone. Null therefore means either bought or still hidden inside an area that has not been
    // opened.
    for (BuyPoint* p : e->findAll<BuyPoint>())
      if (p->srNo == srNo && !p->gameObject().pendingDestroy()) return p;
    return nullptr;
  }
  // Moves the avatar in one jump. The point notices it in a later physics step, so at least one
  // frame has to run before any payment can be expected.
  void stepOn(BuyPoint* p) { avatar()->setPosition(p->gameObject().position()); }
  void stepOff() { avatar()->setPosition(st::kAvatarStart); }
  // Counts since the last sounds.clear(). The list is not emptied by load(), so a test that wants
  // the sounds of one phase clears it first.
  long count(const std::string& sound) const { return std::count(sounds.begin(), sounds.end(), sound); }
  size_t customers() { return e->findAll<Customer>().size(); }
  /// A shown production point still waits for the crew.
  bool crewBusy() {
    for (ProductionPoint* p : e->findAll<ProductionPoint>())
      if (p->isItemSpaceAvailable) return true;
    return false;
  }
};

// --- Buy points -------------------------------------------------------------------------------

TEST_F(StoreGrowth, SmallBalancePaysAFullStepThenSpendingStops) {
  // All four balances are below the step of 5. With 3 coins, one step leaves 3 - 5 = -2 and a
  // price of 50 drops to 45; then the repeating Spend call has to be cancelled, although the
  // avatar stays on the point.
  for (int start : {1, 2, 3, 4}) {
    SCOPED_TRACE(start);
    // Without this the next round would load the reduced price and the negative balance saved by
    // the round before.
    e->prefs().deleteAll();
    load();
    sounds.clear();
    BuyPoint* p = point(1);
    ASSERT_NE(p, nullptr);
    const int price = p->purchaseAmount;
    setBalance(start);
    stepOn(p);
    // Ten times the 0.1 s step interval, so a payment that failed to stop after the first step
    // would show up in the balance and the sound count.
    run(60);  // a second on the point
    EXPECT_EQ(balance(), start - 5) << "below zero, as the step is never refused once begun";
    EXPECT_EQ(coins()->collectedMoney(), start - 5);
    EXPECT_EQ(e->prefs().getInt("1PurchaseAmount"), price - 5);
    EXPECT_EQ(p->moneyAmountText->text, std::to_string(price - 5));
    EXPECT_EQ(count("BuyPoint"), 1);
    EXPECT_FALSE(p->isInvoking("Spend"));
    stepOff();
    run(5);
  }
}

// Follows one purchase through an interruption, a reload and completion. Of the 50 coins, 15 are
// paid before the reload and 35 after it, so 100 coins end at 50.
TEST_F(StoreGrowth, PaidPointOpensItsAreaWithBurstCustomerHapticAndIsGoneForGood) {
  BuyPoint* p = point(1);
  ASSERT_NE(p, nullptr);
  GameObject* area = p->objectToUnlock.get();
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->name, "Area Dress Pant");
  EXPECT_FALSE(area->activeSelf());
  EXPECT_EQ(point(3), nullptr) << "the next points come with the area";
  ASSERT_EQ(p->purchaseAmount, 50);
  setBalance(100);

  // Three steps 0.1 s apart, then off: the rest is saved and survives a reload.
  stepOn(p);
  run(2);  // the physics step that meets the point
  // Together with the two frames above this is a third of a second, enough for three steps of 5:
  // the price goes from 50 to 35 and the balance from 100 to 85.
  run(18);
  EXPECT_EQ(p->purchaseAmount, 35);
  stepOff();
  // Half a second off the point would hold several more steps if leaving it did not stop the
  // payments.
  run(30);
  EXPECT_EQ(p->purchaseAmount, 35);
  EXPECT_EQ(balance(), 85);
  load();
  p = point(1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->purchaseAmount, 35);
  EXPECT_EQ(p->moneyAmountText->text, "35");

  // Drops the sounds of the first three steps, so the count below covers the remaining 35 / 5 = 7
  // steps.
  sounds.clear();
  stepOn(p);
  // Seven steps at 0.1 s take about 0.7 s; the rest of the 1.5 s leaves time for the unlock and
  // for the point to be destroyed.
  run(90);
  EXPECT_EQ(balance(), 50);
  EXPECT_EQ(count("BuyPoint"), 7);
  EXPECT_EQ(count("Unlock"), 1);
  // The haptics list is not cleared along with the sounds, so this also shows that the paying
  // steps before and after the reload gave no pulse of their own.
  EXPECT_EQ(haptics, (std::vector<int>{30}));
  EXPECT_EQ(e->prefs().getString("1Unlocked"), "True");
  EXPECT_EQ(point(1), nullptr);
  area = at("Area Dress Pant");
  EXPECT_TRUE(area->activeInHierarchy());
  GameObject* burst = at("UnlockBurst");
  EXPECT_EQ(burst->parent(), &e->sceneRoot()) << "the burst outlives the point";
  EXPECT_TRUE(burst->get<ParticleSystem>()->playing);
  ASSERT_NE(point(3), nullptr);
  EXPECT_NE(point(2), nullptr);

  // Unlocked stays unlocked: the area is there from the first frame, the point never again.
  load();
  EXPECT_TRUE(at("Area Dress Pant")->activeInHierarchy());
  EXPECT_EQ(point(1), nullptr);
  // Looks under the parent directly, since point() would also return null for a point that is
  // there but hidden.
  EXPECT_EQ(at("BuyPoints")->findChild("BuyPoint 1"), nullptr);
  EXPECT_NE(point(3), nullptr);
}

TEST_F(StoreGrowth, UnlockPunchesTheAreaAndDestroysThePointWithoutTheBurst) {
  setBalance(50);
  BuyPoint* p = point(1);
  GameObject* area = p->objectToUnlock.get();
  stepOn(p);
  // The three frames over the full second cover the physics step that starts the payment, yet are
  // few enough to catch the area while it is still changing size.
  run(63);  // 10 steps at 0.1 s; the last one unlocks
  ASSERT_TRUE(area->activeSelf());
  EXPECT_NE(area->localScale(), (Vec3{1, 1, 1})) << "mid-punch";
  // Two thirds of a second later the punch must have settled at full size; a leftover scale would
  // also shift the area's shelves and customer spots.
  run(40);
  EXPECT_NEAR(area->localScale().y, 1, 1e-4);
  EXPECT_EQ(balance(), 0);
}

TEST_F(StoreGrowth, LargePriceIsPaidEveryFrameAndKeepsItsFastRate) {
  // Marks point 1 as bought through its saved flag, which the next load reads. This brings up
  // point 3 without paying for point 1.
  e->prefs().setString("1Unlocked", "True");
  load();
  BuyPoint* p = point(3);
  ASSERT_NE(p, nullptr);
  // The layout table counts from 0 and the points from 1, so point 3 is entry 2.
  ASSERT_EQ(p->purchaseAmount, st::kBuyPoints[2].price);
  ASSERT_GT(p->purchaseAmount, 100) << "a large price: paid as fast as the timer allows";
  setBalance(1000);
  stepOn(p);
  run(2);
  // The interval is far shorter than a frame of about 0.0167 s, so the frame rate becomes the
  // limit: ten frames pay 10 x 5 = 50.
  EXPECT_FLOAT_EQ(p->countAnimSpeed, 0.001f);
  const int before = p->purchaseAmount;
  run(10);
  EXPECT_EQ(before - p->purchaseAmount, 50) << "one step a frame";
  // Walk off below 100 and back on: the fast rate stays.
  while (p->purchaseAmount > 60) run(1);
  stepOff();
  run(3);
  const int left = p->purchaseAmount;
  stepOn(p);
  run(4);
  EXPECT_FLOAT_EQ(p->countAnimSpeed, 0.001f);
  // Four frames last about 0.067 s. At the slow 0.1 s interval they would fit one step of 5 at
  // most, so a drop of 10 or more proves the fast rate.
  EXPECT_LE(p->purchaseAmount, left - 10) << "still a step a frame";
  // At most 60 coins were left, which is 12 steps; with the four frames before, 17 frames are
  // enough to finish the payment.
  run(13);
  EXPECT_EQ(point(3), nullptr);
  EXPECT_TRUE(at("Area Jacket Blush")->activeInHierarchy());
}

// --- The walkable mesh takes the new area in -------------------------------------------------

TEST_F(StoreGrowth, AnOpenedAreaJoinsTheWalkableMeshAndACustomerWalksToItsShelf) {
  // The spot can be looked up while its area is still inactive, which lets the same target be
  // tried before and after the purchase.
  GameObject* spot = e->findPath("Area Dress Pant/Shelf Dress/CustomerPoint 0");
  ASSERT_NE(spot, nullptr);
  const Vec3 target = spot->position();
  GameObject* walker = e->create("Walker");
  walker->tag = tags::Customer;
  walker->setPosition(st::kCustomerSpawn);
  auto* agent = walker->add<NavAgent>();
  run(2);
  // The request is accepted even though the spot is cut off. The refusal shows in destination(),
  // which lies away from the target, so the return value alone does not tell whether a place can
  // be reached.
  ASSERT_TRUE(agent->setDestination(target));
  run(2);
  EXPECT_GT(distance(agent->destination(), target), 0.5f) << "taped off while the point stands";

  // Drops the path made on the old mesh, so the second request starts clean and the walker does
  // not wander off during the purchase.
  agent->resetPath();
  setBalance(50);
  stepOn(point(1));
  // The ten steps for 50 coins take about a second; the remaining quarter covers the start of the
  // payment and the removal of the point.
  run(75);
  ASSERT_EQ(point(1), nullptr);
  run(10);  // the touched tiles are rebuilt and swapped in
  EXPECT_EQ(e->navigation().pendingTiles(), 0);
  ASSERT_TRUE(agent->setDestination(target));
  run(2);
  EXPECT_LT(distance(agent->destination(), target), 0.2f);
  float closest = 1e9f;
  // Allows up to 15 seconds of walking and keeps the smallest distance seen, so the check does not
  // depend on the walker standing still at the spot.
  for (int i = 0; i < 900 && closest > 0.3f; ++i) {
    run(1);
    closest = std::min(closest, distance(walker->position(), target));
  }
  EXPECT_LT(closest, 0.3f) << "the walker reaches the new shelf's spot";
}

TEST_F(StoreGrowth, CompletedPointBringsACustomerWhoShopsInTheNewArea) {
  ASSERT_TRUE(runUntil([&] { return customers() == 2; }, 4)) << "one customer per shelf shown at the start";
  // Runs one more second to show that the count has settled at two and was not just passing
  // through it.
  run(60);
  EXPECT_EQ(customers(), 2u);
  setBalance(50);
  stepOn(point(1));
  ASSERT_TRUE(runUntil([&] { return point(1) == nullptr; }, 3));
  run(2);
  EXPECT_EQ(customers(), 3u) << "one extra customer";
  // Two more: the old shelves have two spots left, so one of these shops in the new area.
  auto* spawner = at("CustomerSpawner")->get<CustomerSpawner>();
  spawner->SpawnCustomer();
  spawner->SpawnCustomer();
  spawner->SpawnCustomer();
  run(2);
  GameObject* area = at("Area Dress Pant");
  Customer* shopper = nullptr;
  // Searches by the spot each customer has been given, not by its position, as the shopper is
  // still far from the shelf. A customer may have no spot, hence the null check.
  for (Customer* c : e->findAll<Customer>())
    if (CustomerPoints* spot = c->customerPoints.get(); spot && spot->gameObject().isChildOf(area)) shopper = c;
  ASSERT_NE(shopper, nullptr);
  // Held as references that can be tested, because the customer may be destroyed during the long
  // wait; a raw pointer could not reveal that.
  Ref<Customer> ref = shopper;
  Ref<GameObject> spot = &shopper->customerPoints->gameObject();
  const float from = distance(shopper->gameObject().position(), spot->position());
  EXPECT_GT(from, 5);
  // Arrived at its own spot: it turns to face the shelf.
  ASSERT_TRUE(runUntil([&] { return !ref || !ref->agent->updateRotation; }, 40));
  ASSERT_TRUE(ref);
  // Within the touch of its body and the spot's volume (a spot chosen mid-punch sits a little
  // off where it settles).
  EXPECT_LT(distance(ref->gameObject().position(), spot->position()), 0.85f);
}

// Joining the line has to be repeatable: a second call must neither add the customer again nor
// move its target from the first queue place.
TEST_F(StoreGrowth, CustomerSentToTheDeskTwiceKeepsOnePlaceInLine) {
  ASSERT_TRUE(runUntil([&] { return customers() == 2; }, 4));
  run(2);
  Customer* c = e->findAll<Customer>().front();
  c->GoToBillingCounter();
  c->GoToBillingCounter();  // a dressing room's second call
  auto* desk = e->findOne<BillingDesk>();
  ASSERT_EQ(desk->customersForBilling.size(), 1u);
  EXPECT_EQ(c->target.get(), desk->billingQue[0].get()) << "the head of the line goes to the counter";
}

// --- Carry-limit upgrade ----------------------------------------------------------------------

// A purchase is judged by the balance saved at that moment, in the step that spends it: a
// writer earlier in the frame (after the labels last read it) never lets one through on coins
// that are gone, and nothing of what it would have bought is saved.
TEST_F(StoreGrowth, PurchasesAreJudgedByTheBalanceSavedAtThatMoment) {
  // Price, purchase and result are functions so that they are evaluated while the case runs. The
  // upgrade price, for example, is a live field that changes with each purchase.
  struct Case {
    const char* what;
    std::function<int()> price;
    std::function<void()> buy;
    std::function<bool()> bought;
  };
  Player* player = avatar()->get<Player>();
  SkinShop* shop = e->findOne<SkinShop>();
  ASSERT_NE(shop, nullptr);
  const Case cases[] = {
      {"carry-limit upgrade", [&] { return player->playerCapacityBuyAmount; }, [&] { player->IncreasePlayerCapacity(); },
       [&] { return avatar()->get<CarryPile>()->maxItemPlayerCarry != st::kAvatarCarryLimit; }},
      {"skin", [] { return st::kSkins[1].price; },
       [&] {
         // Purchase() takes no argument, so the skin wanted is named by making its button the
         // selected object first.
         e->selectedObject = shop->buyButtons[1];
         shop->Purchase();
       },
       [&] { return e->prefs().hasKey("1"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int price = c.price();
    // Setting the full price and then taking one coin without running a frame makes the labels and
    // the saved balance disagree by exactly one. A purchase that trusted a label would go through.
    setBalance(price);                               // every label shows enough...
    e->prefs().setInt(keys::Money, price - 1);       // ...then, in this frame, the coins go
    c.buy();
    EXPECT_EQ(balance(), price - 1);
    EXPECT_FALSE(c.bought());
    // The same call now has to succeed, which proves the refusal came from the missing coin and
    // not from a broken setup.
    setBalance(price);
    c.buy();
    EXPECT_EQ(balance(), 0) << "exactly the price buys";
    EXPECT_TRUE(c.bought());
  }
}

// One purchase raises the limit by 1 and the next price by 100. The second half buys up to the top
// limit to check the switch from button to full sign.
TEST_F(StoreGrowth, UpgradeRaisesLimitAndPriceAndBothSurviveAReload) {
  Player* player = avatar()->get<Player>();
  CarryPile* pile = avatar()->get<CarryPile>();
  GameObject* window = at("Canvas/UpgradeWindow");
  EXPECT_FALSE(window->activeSelf());
  avatar()->setPosition(st::kPlayerUpgradePosition);
  run(3);
  ASSERT_TRUE(window->activeSelf()) << "open while the avatar stands on the spot";
  auto* button = at("Canvas/UpgradeWindow/UpgradeButton")->get<Button>();

  ASSERT_EQ(pile->maxItemPlayerCarry, st::kAvatarCarryLimit);
  // One coin short of the price, the nearest balance that must still be refused.
  setBalance(st::kCarryUpgradePrice - 1);
  button->click();
  EXPECT_EQ(pile->maxItemPlayerCarry, st::kAvatarCarryLimit) << "not enough coins: nothing";
  EXPECT_EQ(count("Upgrade"), 0);

  setBalance(st::kCarryUpgradePrice);
  button->click();
  EXPECT_EQ(balance(), 0);
  EXPECT_EQ(pile->maxItemPlayerCarry, st::kAvatarCarryLimit + 1);
  EXPECT_EQ(player->playerCapacityBuyAmount, st::kCarryUpgradePrice + 100);
  EXPECT_EQ(player->playerCapaciyText->text, std::to_string(st::kCarryUpgradePrice + 100));
  EXPECT_EQ(e->prefs().getInt(kCapacityKey), st::kAvatarCarryLimit + 1);
  EXPECT_EQ(count("Upgrade"), 1);
  stepOff();
  run(3);
  EXPECT_FALSE(window->activeSelf());

  load();
  // The earlier pointers belong to the scene before the reload, so both components are fetched
  // again.
  player = avatar()->get<Player>();
  pile = avatar()->get<CarryPile>();
  EXPECT_EQ(pile->maxItemPlayerCarry, st::kAvatarCarryLimit + 1);
  EXPECT_EQ(player->playerCapacityBuyAmount, st::kCarryUpgradePrice + 100);
  EXPECT_EQ(player->playerCapaciyText->text, std::to_string(st::kCarryUpgradePrice + 100));

  // Up to the top limit: the button gives way to the full sign, also after a reload.
  setBalance(100000);
  while (pile->maxItemPlayerCarry < Player::kTopCarryLimit) player->IncreasePlayerCapacity();
  EXPECT_FALSE(player->buyCapacityBtn->activeSelf());
  EXPECT_TRUE(player->capacityFull->activeSelf());
  load();
  EXPECT_FALSE(avatar()->get<Player>()->buyCapacityBtn->activeSelf());
  EXPECT_TRUE(avatar()->get<Player>()->capacityFull->activeSelf());
}

// --- The avatar's entry dispatch --------------------------------------------------------------

TEST_F(StoreGrowth, SceneLoaderLeavesTheStore) {
  // Leaving works by contact: the avatar is put inside a trigger that carries the loader, and
  // within three frames the scene with the loader's index must be active. The index and the name
  // checked at the end have to belong to the same scene.
  GameObject* door = e->create("LeaveForHexa");
  door->setPosition({-12, 0, -6});
  door->add<Collider>()->isTrigger = true;
  door->add<StoreSceneLoader>()->sceneIndex = velto::game::scenes::HexaGameIndex;
  avatar()->setPosition(door->position());
  run(3);
  EXPECT_EQ(e->activeSceneName(), velto::game::scenes::HexaGameName);
}

// --- Areas and what belongs to them ------------------------------------------------------------

TEST_F(StoreGrowth, ProductionTablesOpenWithTheAreaOfTheirShelfAndEverySellingPlaceIsLabelled) {
  auto table = [&](const std::string& kind) { return at("Production/ProductionPoint " + kind); };
  // Null means that the shelf belongs to no area and is therefore open from the start. The callers
  // below use this both for the expected visibility and for the shelf's path.
  auto areaOf = [](const std::string& kind) -> const char* {
    for (const st::ShelfLayout& l : st::kShelves)
      if (kind == l.kind) return l.area;
    return nullptr;
  };
  auto shelfObj = [&](const std::string& kind) {
    const char* area = areaOf(kind);
    return at(std::string(area ? area : "Shelves") + "/Shelf " + kind);
  };
  // Shown exactly when its shelf is; the crew stocks only those.
  for (int i = 0; i < 1200 && crewBusy(); ++i) run(1);
  run(30);
  for (const st::GoodsKind& k : st::kGoods) {
    SCOPED_TRACE(k.name);
    const bool open = areaOf(k.name) == nullptr;
    EXPECT_EQ(table(k.name)->activeInHierarchy(), open);
    EXPECT_EQ(shelfObj(k.name)->activeInHierarchy(), open);
    auto* slot = table(k.name)->findChild("Slot 0")->get<ItemSpawner>();
    EXPECT_EQ(slot->itemObj.get() != nullptr, open) << "goods only where they can be sold";
  }
  // Nothing to pick up where a closed table stands.
  avatar()->setPosition(table("Dress")->position());
  run(10);
  EXPECT_TRUE(pile()->collectedItem.empty());

  // Buying the area brings its tables; the crew stocks them.
  setBalance(st::kBuyPoints[0].price);
  stepOn(point(1));
  ASSERT_TRUE(runUntil([&] { return at("Area Dress Pant")->activeInHierarchy(); }, 10));
  // Takes the avatar off the point before the crew is awaited, so it stands at its start place and
  // not in the newly opened area.
  stepOff();
  run(2);
  EXPECT_TRUE(table("Dress")->activeInHierarchy());
  EXPECT_TRUE(table("Pant")->activeInHierarchy());
  // Jackets belong to an area sold by a later point, so this table must stay closed: buying one
  // area may not open the others.
  EXPECT_FALSE(table("Jacket")->activeInHierarchy());
  ASSERT_TRUE(runUntil([&] { return table("Dress")->findChild("Slot 0")->get<ItemSpawner>()->itemObj.get(); }, 60));

  // ... and a later visit shows them from the first frame.
  load();
  EXPECT_TRUE(table("Pant")->activeInHierarchy());

  // Every table, shelf and the bin says what it takes, in a world label.
  auto labelOf = [](GameObject* o) -> std::string {
    for (auto& c : o->children())
      if (Text* t = c->get<Text>(); t && t->worldSpace) return t->text;
    return "";
  };
  for (const st::GoodsKind& k : st::kGoods) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(labelOf(table(k.name)), k.label);
    EXPECT_EQ(labelOf(shelfObj(k.name)), k.label);
  }
  EXPECT_EQ(labelOf(at("TrashBin")), st::kTrashBinLabel);
}

// --- Storage crew -----------------------------------------------------------------------------

TEST_F(StoreGrowth, CrewTripsRefillFlaggedPointsOnlyAndHandBackCanMove) {
  // Checks two trips. The first serves all the shown points, the second a single point, with the
  // neighbouring one left alone. canMove is false for the length of a trip and true again at home.
  GameObject* crewObj = at("StorageCrew");
  auto* crew = crewObj->get<StorageCrew>();
  auto* walker = crewObj->get<RouteWalker>();
  Animator* shutter = at("StorageShutter")->get<Animator>();
  EXPECT_FALSE(crew->canMove) << "every point wants goods at the start: a trip begins at once";
  EXPECT_TRUE(walker->enabled());
  // Counts the points still asking for goods; a finished trip has to bring this to 0.
  auto flagged = [&] {
    int n = 0;
    for (ProductionPoint* p : e->findAll<ProductionPoint>()) n += p->isItemSpaceAvailable;
    return n;
  };
  bool opened = false;
  int frames = 0;
  for (; frames < 3000 && !crew->canMove; ++frames) {
    run(1);
    // Remembers that the shutter was open at some moment, since it is closed again by the time the
    // loop ends.
    opened = opened || shutter->getBool("Open");
  }
  ASSERT_TRUE(crew->canMove) << "home again";
  EXPECT_TRUE(opened);
  EXPECT_FALSE(shutter->getBool("Open")) << "closed on the way back";
  EXPECT_EQ(flagged(), 0);
  EXPECT_FALSE(walker->enabled());
  EXPECT_LT(distance(crewObj->position(), st::kCrewRoute[1]), RouteWalker::kArrival) << "it stops at waypoint 1";
  // Kept to compare exactly: with no point asking for goods, the crew may not drift at all in the
  // following second.
  const Vec3 home = crewObj->position();

  // Idle while nothing is wanted.
  run(60);
  EXPECT_TRUE(crew->canMove);
  EXPECT_EQ(crewObj->position(), home);

  // A good taken from one point: the crew sets off within a frame and refills that one only.
  auto* shoes = at("Production/ProductionPoint Shoe")->get<ProductionPoint>();
  auto* shirts = at("Production/ProductionPoint TShirt")->get<ProductionPoint>();
  // Remembers the very object on the shirt table. Finding the same one there later proves it was
  // not replaced, which a mere "slot is full" check would miss.
  Ref<GameObject> untouched = shirts->itemSpawners[0]->itemObj;
  ASSERT_TRUE(untouched);
  GameObject* slot = &shoes->itemSpawners[0]->gameObject();
  // Standing on the slot makes the avatar take the good, and that raises the point's flag.
  avatar()->setPosition(slot->position());
  run(2);
  EXPECT_TRUE(shoes->isItemSpaceAvailable);
  EXPECT_FALSE(crew->canMove);
  EXPECT_TRUE(walker->enabled());
  // Moves the avatar away so that it does not pick up the refill as soon as it lands and raise the
  // flag again.
  avatar()->setPosition(st::kAvatarStart);

  // Flying boxes: five, none can be picked up, all gone within 0.9 s of landing.
  int mostBoxes = 0;
  for (frames = 0; frames < 3000 && shoes->isItemSpaceAvailable; ++frames) {
    run(1);
    int boxes = 0;
    for (GameObject* o : e->objects())
      if (o->name == "Goods Shoe" && o->parent() == &e->sceneRoot() && !o->pendingDestroy()) {
        ++boxes;
        EXPECT_EQ(o->get<Item>(), nullptr);
        EXPECT_EQ(o->tag, tags::Untagged);
      }
    // Keeps the highest number seen in one frame, because the boxes need not all be in the air
    // when the loop ends.
    mostBoxes = std::max(mostBoxes, boxes);
  }
  EXPECT_FALSE(shoes->isItemSpaceAvailable);
  run(60);
  for (GameObject* o : e->objects())
    if (o->name == "Goods Shoe" && o->parent() == &e->sceneRoot()) {
      EXPECT_TRUE(o->get<Item>() == nullptr || o->pendingDestroy()) << "a box outlived its flight";
    }
  EXPECT_EQ(mostBoxes, StorageCrew::kBoxes);
  EXPECT_EQ(shirts->itemSpawners[0]->itemObj.get(), untouched.get()) << "a stocked point is passed by";
  for (frames = 0; frames < 3000 && !crew->canMove; ++frames) run(1);
  EXPECT_TRUE(crew->canMove);
}

// --- Doors and scrollers ----------------------------------------------------------------------

TEST_F(StoreGrowth, DoorOpensForACustomerAndClosesAfterTheLastLeaves) {
  GameObject* door = at("EntranceDoor");
  GameObject* left = door->findChild("DoorL");
  GameObject* right = door->findChild("DoorR");
  auto yaw = [](GameObject* leaf) {
    // Brings the angle into the range from -180 up to 180, so that both leaves can be compared by
    // sign. A leaf stored as 270 gives 270 + 540 = 810, then 90 after the remainder, then -90.
    float y = std::fmod(leaf->localEulerAngles().y + 540.0f, 360.0f) - 180.0f;
    return y;
  };
  auto shopper = [&](const char* name, Vec3 at) {
    GameObject* c = e->create(name);
    c->tag = tags::Customer;
    c->setPosition(at);
    auto* col = c->add<Collider>();
    col->size = {0.6f, 1.8f, 0.6f};
    col->center = {0, 0.9f, 0};
    return c;
  };
  // The two stand 1.6 apart with bodies 0.6 wide, so they do not touch each other and each meets
  // the door on its own.
  GameObject* a = shopper("A", {-0.8f, 0, -15});
  GameObject* b = shopper("B", {0.8f, 0, -15});
  run(60);
  EXPECT_NEAR(yaw(right), 90, 0.5f);
  EXPECT_NEAR(yaw(left), -90, 0.5f);

  a->setPosition({-0.8f, 0, -19});  // one leaves, the other stays: open again
  run(60);
  EXPECT_NEAR(yaw(right), 90, 0.5f);
  EXPECT_NEAR(yaw(left), -90, 0.5f);

  b->setPosition({0.8f, 0, -10});
  // Waits for the closing time rounded up to whole frames, plus three frames for the departure to
  // be noticed.
  run(static_cast<int>(std::ceil(st::kDoorDuration / kDt)) + 3);
  EXPECT_NEAR(yaw(right), 0, 0.5f);
  EXPECT_NEAR(yaw(left), 0, 0.5f);
}

// At half a texture a second, 240 frames move the offset by 2 whole units, so its fractional part
// must drop back twice.
TEST_F(StoreGrowth, ConveyorTextureWrapsEveryTwoSecondsAtHalfSpeed) {
  auto* belt = at("StorageFloor/Conveyor")->get<Scroll>();
  ASSERT_FLOAT_EQ(belt->scrollSpeed, 0.5f);
  MeshRenderer* other = at("StorageFloor")->get<MeshRenderer>();
  // Starts below any possible offset, so the first frame is not mistaken for a wrap.
  float last = -1;
  int wraps = 0;
  for (int i = 0; i < 240; ++i) {  // 4 s
    run(1);
    const double t = e->time.time * 0.5;
    EXPECT_NEAR(belt->offset.y, t - std::floor(t), 1e-4);
    EXPECT_FLOAT_EQ(belt->rend->sharedMaterial->textureOffset.y, belt->offset.y);
    if (belt->offset.y < last) ++wraps;
    last = belt->offset.y;
  }
  EXPECT_EQ(wraps, 2);
  // Had the belt scrolled a material shared with the floor, this offset would have moved too.
  EXPECT_EQ(other->sharedMaterial->textureOffset.y, 0) << "the belt's own material";
}

// --- Waypoint walkers on their own ------------------------------------------------------------

struct RouteCase {
  int waypoints;
  int truckMoves;  // per trip
};

// Runs the walker once on a short and once on a longer route. Both must go out to the last
// waypoint and return to waypoint 1, but just the longer one sets the truck moving.
TEST(WaypointWalker, TruckMovesOnlyOnWaypointTwoOutOfFourOrMore) {
  for (RouteCase rc : {RouteCase{3, 0}, RouteCase{5, 1}}) {
    SCOPED_TRACE(rc.waypoints);
    Engine e;
    GameObject* truck = e.create("Truck");
    auto* truckAnim = truck->add<Animator>();
    truckAnim->states = {"Idle", "Move"};
    GameObject* w = e.create("Walker");
    auto* crewAnim = w->add<Animator>();
    auto* walker = w->add<RouteWalker>();
    std::vector<Vec3> route;
    for (int i = 0; i < rc.waypoints; ++i) {
      GameObject* wp = e.create("Waypoint " + std::to_string(i));
      // Waypoints lie 3 apart in x and alternate between 0 and 1 in z. The x position alone thus
      // tells how far along the route the walker has come: up to 6 with three waypoints and 12
      // with five.
      wp->setPosition({static_cast<float>(i) * 3, 0, static_cast<float>(i % 2)});
      walker->waypoints.push_back(wp);
      route.push_back(wp->position());
    }
    walker->truckAnim = truckAnim;
    walker->crewAnim = crewAnim;
    auto* crew = w->add<StorageCrew>();
    // Puts the crew in the state of a trip under way. The loop below waits for the walker to turn
    // this back to true.
    crew->canMove = false;
    int moves = 0;
    float farthest = 0;
    for (int i = 0; i < 1200 && !crew->canMove; ++i) {
      e.frame(kDt);
      if (truckAnim->state == "Move" && truckAnim->stateTime == 0) ++moves;
      // Returned to idle right after being counted, so one move is not counted twice and a second
      // start would be seen as new.
      if (truckAnim->state == "Move") truckAnim->play("Idle");
      farthest = std::max(farthest, w->position().x);
    }
    ASSERT_TRUE(crew->canMove) << "home: the walker hands back canMove";
    EXPECT_EQ(moves, rc.truckMoves);
    EXPECT_FALSE(walker->enabled());
    EXPECT_FALSE(crewAnim->enabled());
    EXPECT_LT(distance(w->position(), route[1]), RouteWalker::kArrival) << "it stops on waypoint 1";
    EXPECT_LE(farthest, route.back().x) << "never beyond the last waypoint";
    // With the check above this pins the turning point: the walker must come within the arrival
    // distance of the last waypoint without passing it.
    EXPECT_GT(farthest, route.back().x - RouteWalker::kArrival);
    // Direction and index are back at their starting values, ready for the next trip to begin from
    // the first waypoint.
    EXPECT_TRUE(walker->movingForward);
    EXPECT_EQ(walker->currentWaypointIndex, 0);
  }
}

// With no waypoints there is nothing to reach, so the walker must neither move nor count the trip
// as finished, which would switch it off.
TEST(WaypointWalker, EmptyRouteNeverMovesNorStops) {
  Engine e;
  GameObject* w = e.create("Walker");
  w->setPosition({1, 0, 2});
  auto* walker = w->add<RouteWalker>();
  for (int i = 0; i < 30; ++i) e.frame(kDt);
  EXPECT_EQ(w->position(), (Vec3{1, 0, 2}));
  EXPECT_TRUE(walker->enabled());
}

}  // namespace
