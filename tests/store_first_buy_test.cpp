// A play-through of the store from a fresh save, steered with the joystick only: fetch goods,
// stock the shelves, serve at the desk, collect the money, and buy the first part of the
// store by standing on its buy point.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/prefs.h"
#include "engine/widgets.h"
#include "game/shell/GameFacts.h"
#include "game/staff/DressingRoom.h"
#include "game/store/BuyPoint.h"
#include "game/goods/Shelf.h"
#include "game/goods/Item.h"
#include "game/goods/MoneyStack.h"
#include "game/goods/CarryPile.h"
#include "scenes/build_indices.h"
#include "scenes/store_values.h"

using namespace velto;
using namespace velto::game;
namespace st = velto::scenes::store;

namespace {

constexpr double kDt = 1.0 / 60.0;
// The joystick's touch point and how far the finger is held off it, canvas pixels.
constexpr float kTouchX = 270, kTouchY = 300, kPush = 60;

struct Walker {
  Engine e;
  double elapsed = 0;

  void frame() {
    e.frame(kDt);
    elapsed += kDt;
  }
  void wait(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) frame();
  }
  Vec3 at() { return e.findPath("Player")->position(); }
  int balance() { return e.prefs().getInt(keys::Money); }
  CarryPile* pile() { return e.findPath("Player")->get<CarryPile>(); }

  /// Steers straight to `to` with a held finger; false when the avatar stops making headway.
  bool walk(Vec3 to) {
    e.input.queuePointer(Input::PointerAction::Down, kTouchX, kTouchY);
    frame();
    float best = 1e9f;
    int stalled = 0;
    bool ok = true;
    for (;;) {
      Vec3 d = to - at();
      d.y = 0;
      const float left = d.length();
      if (left < 0.2f) break;
      if (left < best - 0.05f) {
        best = left;
        stalled = 0;
      } else if (++stalled > 240) {
        ok = false;
        break;
      }
      e.input.queuePointer(Input::PointerAction::Move, kTouchX + d.x / left * kPush, kTouchY + d.z / left * kPush);
      frame();
    }
    e.input.queuePointer(Input::PointerAction::Up, kTouchX, kTouchY);
    frame();
    frame();
    return ok;
  }
  bool route(std::initializer_list<Vec3> points) {
    for (Vec3 p : points)
      if (!walk(p)) {
        ADD_FAILURE() << "stuck on the way to " << p.x << ", " << p.z << " at " << at().x << ", " << at().z;
        return false;
      }
    return true;
  }
  template <class F>
  void waitUntil(F done, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kDt) && !done(); ++i) frame();
  }
  int carried(const char* kind) {
    int n = 0;
    for (auto& item : pile()->collectedItem) n += item && item->itemName == kind;
    return n;
  }
};

TEST(StoreFirstBuy, FreshSaveEarnsCoinsInTheLoopAndBuysTheFirstArea) {
  Walker p;
  ASSERT_TRUE(p.e.loadSceneNow(velto::game::scenes::StoreName));
  p.e.findPath("StartCanvas/StartPanel/Card/PlayButton")->get<Button>()->click();
  p.wait(0.1);
  ASSERT_EQ(p.balance(), 0);
  GameObject* desk = p.e.findPath("BillingDesk/MoneyStack");
  ASSERT_NE(desk, nullptr);
  const int price = p.e.findPath("BuyPoints/BuyPoint 1")->get<BuyPoint>()->purchaseAmount;

  // The shopping loop, until the first buy point is affordable.
  auto* room = p.e.findPath("DressingRoom 1")->get<DressingRoom>();
  const Vec3 roomInside = room->customerPoint->position();
  int laps = 0;
  while (p.balance() < price && laps < 30) {
    ++laps;
    // Goods: T-shirts and shoes from the production row (the crew refills it).
    ASSERT_TRUE(p.route({{0, 0, -2}, {-8, 0, 5.5f}, {-17, 0, 8}}));
    p.waitUntil([&] { return p.carried("TShirt") >= 2; }, 25);
    ASSERT_TRUE(p.route({{-13, 0, 8}}));
    p.waitUntil([&] { return p.carried("Shoe") >= 2; }, 25);
    // Stock both shelves from their north sides.
    ASSERT_TRUE(p.route({{-12, 0, 4.2f}}));
    p.waitUntil([&] { return p.carried("TShirt") == 0; }, 5);
    ASSERT_TRUE(p.route({{-8, 0, 4.2f}, {-8, 0, -2}, {-12, 0, -2}}));
    p.waitUntil([&] { return p.carried("Shoe") == 0; }, 5);
    // The fitting fees in front of the dressing room; a room left with garbage is cleaned and
    // the garbage taken to the bin.
    ASSERT_TRUE(p.route({{-15.5f, 0, -2}, {-16, 0, -5}, {-18.5f, 0, -5}, {-18.5f, 0, -7.2f}}));
    if (!room->isCleaned) {
      ASSERT_TRUE(p.route({roomInside, {-18.5f, 0, -7.2f}, {-18.5f, 0, -5}, {-16, 0, -5}, {-15.5f, 0, -2},
                           {-8, 0, 6}, {10, 0, 6}, {15.5f, 0, 6.5f}, {16.6f, 0, 7.0f}, {15.5f, 0, 6.5f}, {10, 0, 6},
                           {8, 0, -2}, {-15.5f, 0, -2}}));
    } else {
      ASSERT_TRUE(p.route({{-18.5f, 0, -5}, {-16, 0, -5}, {-15.5f, 0, -2}}));
    }
    // Serve at the desk while the queue comes in, then collect its stack.
    ASSERT_TRUE(p.route({{8, 0, -2}, {st::kCashierSpot.x, 0, -3}, st::kCashierSpot}));
    p.wait(14);
    ASSERT_TRUE(p.route({{st::kCashierSpot.x, 0, -3}}));
    p.wait(1);  // the notes land
  }
  ASSERT_GE(p.balance(), price) << "coins earned in the loop, after " << laps << " laps";
  const int earned = p.balance();
  printf("laps %d elapsed %.1f balance %d\n", laps, p.elapsed, earned);

  // Stand on the first buy point until the area is bought.
  ASSERT_TRUE(p.route({{8, 0, -2}, {-5, 0, -2}, {-5, 0, 0}}));
  p.waitUntil([&] { return p.e.prefs().hasKey("1Unlocked"); }, 5);
  EXPECT_EQ(p.e.prefs().getString("1Unlocked"), "True");
  EXPECT_EQ(p.balance(), earned - price);
  p.wait(1);
  EXPECT_TRUE(p.e.findPath("Area Dress Pant")->activeInHierarchy());
  EXPECT_EQ(p.e.findPath("BuyPoints/BuyPoint 1"), nullptr);
}

}  // namespace
