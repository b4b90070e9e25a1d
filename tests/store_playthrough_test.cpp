// Five game minutes of the store from a fresh save, played only through the joystick: a
// scripted player fetches goods, stocks the shelves, serves at the desk, collects the money
// stacks and cleans the dressing room, while the customers shop. The saved balance must grow
// by exactly 5 coins for every note collected.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "game/shell/GameFacts.h"
#include "game/staff/BillingDesk.h"
#include "game/staff/Customer.h"
#include "game/staff/DressingRoom.h"
#include "game/goods/Shelf.h"
#include "game/goods/Item.h"
#include "game/goods/MoneyStack.h"
#include "game/goods/CarryPile.h"
#include "scenes/store_values.h"
#include "tests/script_driver.h"

using namespace velto;
using namespace velto::game;
namespace st = velto::scenes::store;

namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr double kPlaySeconds = 300;
// Where the finger goes down, and how far it leans towards the way to walk.
constexpr float kFingerX = 270, kFingerY = 300, kLean = 60;
// A shelf holding fewer goods than this is restocked before the next turn at the desk.
constexpr size_t kRestockBelow = 4;

struct Player {
  Engine& e;
  velto::testing::ScriptDriver script{e};
  bool held = false;
  // Every note seen lying on a stack; the ones that leave a stack were collected.
  std::set<uint64_t> lying, collected;
  int fromStack[2] = {0, 0};  // notes collected from the desk's stack and the room's
  std::vector<MoneyStack*> stacks;
  double elapsed = 0;

  explicit Player(Engine& eng) : e(eng) {}
  GameObject* avatar() { return e.findPath("Player"); }
  Vec3 at() { return avatar()->position(); }

  void pointer(const char* action, float x, float y) {
    script.ok({{"cmd", "pointer"}, {"action", action}, {"x", x}, {"y", y}});
  }
  void frame() {
    script.ok({{"cmd", "step"}, {"frames", 1}});
    elapsed += kDt;
    watchStacks();
  }
  static uint64_t key(ObjectId id) { return (uint64_t(id.index) << 32) | id.gen; }
  void watchStacks() {
    std::set<uint64_t> now;
    for (size_t i = 0; i < stacks.size(); ++i)
      for (const Ref<GameObject>& n : stacks[i]->money)
        if (n.get()) now.insert(key(n.id()) * 2 + i);  // the stack's number in the lowest bit
    for (uint64_t k : lying)
      if (!now.count(k) && collected.insert(k).second) ++fromStack[k & 1];
    lying = std::move(now);
  }
  bool timeUp() const { return elapsed >= kPlaySeconds; }
  void release() {
    if (!held) return;
    pointer("up", kFingerX, kFingerY);
    frame();
    held = false;
  }
  /// Steers straight at `to` until within `tolerance` (or the time is up). The avatar runs at
  /// full speed and turns at a bounded rate, so a tighter tolerance can orbit the point.
  bool walk(Vec3 to, float tolerance = 0.5f, double limit = 12) {
    if (!held) {
      pointer("down", kFingerX, kFingerY);
      frame();
      held = true;
    }
    for (double t = 0; t < limit && !timeUp(); t += kDt) {
      Vec3 d = to - at();
      d.y = 0;
      const float len = d.length();
      if (len < tolerance) return true;
      // The camera looks along +z: up on the screen walks +z, right walks +x.
      pointer("move", kFingerX + kLean * d.x / len, kFingerY + kLean * d.z / len);
      frame();
    }
    return false;
  }
  void route(std::initializer_list<Vec3> points) {
    for (Vec3 p : points) walk(p);
  }
  void stand(double seconds) {
    release();
    for (double t = 0; t < seconds && !timeUp(); t += kDt) frame();
  }
  CarryPile* pile() { return avatar()->get<CarryPile>(); }
  bool carriesGarbage() {
    for (auto& r : pile()->collectedItem)
      if (Item* i = r.get(); i && i->isGarbageItem) return true;
    return false;
  }
};

TEST(StorePlaythrough, FiveMinutesOfStockingServingAndCollecting) {
  Engine e;
  e.log.toStderr = false;
  ASSERT_TRUE(e.loadSceneNow(velto::game::scenes::StoreName));
  Player p(e);
  p.script.ok({{"cmd", "click"}, {"path", "StartCanvas/StartPanel/Card/PlayButton"}});
  ASSERT_EQ(e.prefs().getInt(keys::Money, 0), 0) << "a fresh save";
  auto* desk = e.findPath("BillingDesk")->get<BillingDesk>();
  auto* room = e.findPath("DressingRoom 1")->get<DressingRoom>();
  p.stacks = {desk->moneyStack.get(), room->moneyStack.get()};
  auto* tshirts = e.findPath("Shelves/Shelf TShirt")->get<Shelf>();
  auto* shoes = e.findPath("Shelves/Shelf Shoe")->get<Shelf>();
  p.frame();

  // The aisles the player keeps to: clear of shelves, counters and every buy point.
  const Vec3 westAisle{-8, 0, -1.5f}, northWest{-8, 0, 6}, eastAisle{12, 0, -1.5f}, deskNorth{17, 0, -1.5f};
  const Vec3 deskMoney{16.8f, 0, -3.9f}, cashier = st::kCashierSpot;
  const Vec3 roomFront{-18.5f, 0, -5}, roomMoney{-18.5f, 0, -7.2f};
  const Vec3 roomInside = room->customerPoint.get()->position();

  int cleanings = 0;
  p.route({{0, 0, -6}, westAisle});
  while (!p.timeUp()) {
    // Fetch the kind whose shelf holds less, from its production point, and stock it; with
    // both shelves well stocked, go straight back to the desk.
    const bool shoe = shoes->collectedItems.size() < tshirts->collectedItems.size();
    const size_t low = std::min(shoes->collectedItems.size(), tshirts->collectedItems.size());
    if (low < kRestockBelow) {
      const float px = shoe ? -13 : -17;
      // Along z = 6, clear of the other points' tables, then over every slot of this one.
      p.route({northWest, {px + 1.2f, 0, 6}, {px + 1.2f, 0, 8}, {px - 1.0f, 0, 8}, {px + 1.2f, 0, 8}, {-15.2f, 0, 6}});
      // Against the shelf's north face, inside its stocking volume.
      if (shoe)
        p.route({{-15.2f, 0, 4.5f}, {-15.2f, 0, -1.9f}, {-12, 0, -2.2f}});
      else
        p.walk({-12, 0, 3.8f});
      p.stand(1.0);
      if (!shoe) p.route({{-15.2f, 0, 4.5f}, {-15.2f, 0, -1.9f}});
    }
    // Serve at the desk, then collect its stack on the way back.
    p.route({westAisle, eastAisle, deskNorth, {17.4f, 0, -5.5f}, cashier});
    for (double t = 0; t < 14 && !p.timeUp(); t += 0.5) {
      p.stand(0.5);
      if (desk->customersForBilling.empty() && t > 3) break;
    }
    p.route({{17.4f, 0, -5.5f}, deskMoney, deskNorth, eastAisle, westAisle});
    // The dressing room's stack; clean the room when it waits for it.
    p.route({{-16, 0, -5}, roomFront, roomMoney});
    p.stand(0.5);
    if (!room->isCleaned) {
      p.route({roomInside, roomMoney, roomFront});
      p.stand(0.3);
    }
    p.route({roomFront, {-16, 0, -5}, westAisle});
    if (p.carriesGarbage()) {
      ++cleanings;
      p.route({northWest, {10, 0, 6}, {15.5f, 0, 6.5f}, {16.8f, 0, 7.4f}, {15.5f, 0, 6.5f}, {10, 0, 6}, northWest});
      EXPECT_TRUE(p.timeUp() || !p.carriesGarbage()) << "dumped in the trash bin";
    }
    p.route({westAisle});
  }
  p.release();
  // Notes still in the air land; nothing is collected any more.
  for (int i = 0; i < 90; ++i) p.frame();

  const int coins = e.prefs().getInt(keys::Money, 0);
  const int notes = static_cast<int>(p.collected.size());
  // Two customers at a time shop, queue and pay all along: one stuck anywhere shows here.
  EXPECT_GE(p.fromStack[0], 24) << "customers paid at the desk";
  EXPECT_GT(p.fromStack[1], 0) << "shoe customers paid fitting fees";
  EXPECT_GT(cleanings, 0);
  EXPECT_EQ(coins, notes * MoneyStack::kNoteValue);
  const double perMinute = coins / (kPlaySeconds / 60);
  RecordProperty("coins", coins);
  RecordProperty("coins_per_minute", std::to_string(perMinute));
  std::printf("[ store ] %d notes collected, %d coins in %.0f s: %.1f coins per game minute\n", notes, coins,
              kPlaySeconds, perMinute);
}

}  // namespace
