// The store's player side through the engine as the game runs it: the floating joystick and
// the avatar's walk, goods picked up into the pile, shelves stocked from it, money stacks and
// the coin balance; and a headless script from the entrance to a stocked shelf.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/animation.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/rendering.h"
#include "engine/widgets.h"
#include "game/shell/GameFacts.h"
#include "game/shell/CoinsManager.h"
#include "game/goods/Shelf.h"
#include "game/goods/Item.h"
#include "game/goods/ItemSpawner.h"
#include "game/goods/ProductionPoint.h"
#include "game/store/Joystick.h"
#include "game/goods/MoneyStack.h"
#include "game/store/PlayerController.h"
#include "game/goods/CarryPile.h"
#include "game/shell/GameFacts.h"
#include "scenes/store_values.h"
#include "tests/script_driver.h"
#include "tests/store_fixture.h"

using namespace velto;
using namespace velto::game;
namespace st = velto::scenes::store;

namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr double kStep = 0.02;  // one frame of this length runs exactly one physics step
constexpr const char* kPlay = "StartCanvas/StartPanel/Card/PlayButton";

// Each test begins past the start panel: SetUp builds a fresh engine, loads the store, clicks the
// play button and runs two frames before the test body. The helpers look objects up by path on
// every call, so they return the live object rather than a cached pointer.
struct StorePlayer : velto::testing::StoreFixture {
  void SetUp() override {
    e = std::make_unique<Engine>();
    record("AudioManager");
    loadStore();
    at(kPlay)->get<Button>()->click();
    run(2);
  }
  Joystick* joystick() { return at("Canvas/Joystick")->get<Joystick>(); }
  GameObject* slot(const std::string& kind, int i) {
    return at("Production/ProductionPoint " + kind + "/Slot " + std::to_string(i));
  }
  /// Runs until the crew's first trip has refilled every production point.
  void stocked() {
    // Polls once per frame, for at most 1200 frames (20 s at 60 frames a second). A point wants
    // goods while isItemSpaceAvailable is set, so one unfilled point keeps the wait going. The i >
    // 1 condition makes at least two frames pass first, so flags that are still clear right after
    // loading are not taken for a finished refill.
    for (int i = 0; i < 1200; ++i) {
      bool wanted = false;
      for (ProductionPoint* p : e->findAll<ProductionPoint>()) wanted = wanted || p->isItemSpaceAvailable;
      if (!wanted && i > 1) return run(30);  // and the 0.4 s until the goods stand in their slots
      run(1);
    }
    // This failure is recorded but does not abort the test, so later expectations in the caller
    // still run and may fail as a consequence. Look at this message first.
    ADD_FAILURE() << "the crew never refilled every production point";
  }
  // The event is only queued here; it takes effect in a later frame. Several events queued before
  // one run reach the engine together, which the tests use to press and drag, or tap, within a
  // single frame.
  void pointer(Input::PointerAction a, float x, float y) { e->input.queuePointer(a, x, y); }
  /// A good of `kind` put on the avatar's pile as a pick-up would leave it.
  Item* carry(const std::string& kind) {
    Item* item = pickUp(kind);
    pile()->RebuildPile();
    return item;
  }
  /// Stands the avatar inside a shelf's stocking volume, on its north side.
  void standAt(Shelf* s) {
    Vec3 p = s->gameObject().position();
    // Half the shelf's depth reaches its north face, and the extra 0.6 puts the avatar just
    // outside it. Only the position is set, so the shelf notices the avatar at the next physics
    // step, not in this call.
    avatar()->setPosition({p.x, 0, p.z + st::kShelfSize.z * 0.5f + 0.6f});
  }
};

// --- Joystick and walking ---------------------------------------------------------------------

TEST_F(StorePlayer, TouchThatDoesNotMoveKeepsTheAvatarStill) {
  const Vec3 start = avatar()->position();
  pointer(Input::PointerAction::Down, 300, 300);
  run(1);
  EXPECT_TRUE(at("Canvas/Joystick/Base")->activeSelf());
  run(30);  // held in place
  EXPECT_EQ(joystick()->direction, (Vec2{0, 0}));
  EXPECT_EQ(avatar()->position(), start);
  EXPECT_FALSE(avatar()->get<Animator>()->getBool("Run"));
  // The knob is measured on the screen, not in canvas units, so it can be compared directly with
  // the finger: it must sit exactly under the touch, with no offset that would give a direction.
  const Vec2 knob = joystick()->screenPosition(*joystick()->knob.get());
  EXPECT_NEAR(knob.x, 300, 1e-3);
  EXPECT_NEAR(knob.y, 300, 1e-3);
}

TEST_F(StorePlayer, DraggingBeyondTheDiscDragsTheBaseAndWalksAwayFromTheCamera) {
  Joystick* j = joystick();
  const Vec3 start = avatar()->position();
  pointer(Input::PointerAction::Down, 300, 300);
  run(1);
  EXPECT_EQ(avatar()->position(), start) << "the touch-down frame never moves the avatar";
  // Screen y grows upwards, so this is a drag of 400 pixels straight up, far past the joystick's
  // disc.
  pointer(Input::PointerAction::Move, 300, 700);
  run(1);
  EXPECT_GT(avatar()->position().z, start.z) << "the avatar walks in the frame the joystick reads the drag";
  run(1);
  const float limit = st::kJoystickRange * st::kJoystickBase;  // canvas scale 1 at 540 x 960
  const Vec2 base = j->screenPosition(*j->center.get()), knob = j->screenPosition(*j->knob.get());
  EXPECT_NEAR((knob - base).length(), limit, 1e-2);
  EXPECT_NEAR(base.y, 700 - limit, 1e-2) << "the base trails the finger";
  EXPECT_NEAR(j->direction.y, 1, 1e-6);
  run(30);
  EXPECT_TRUE(avatar()->get<Animator>()->getBool("Run"));
  EXPECT_GT(avatar()->position().z, start.z + 2.5f) << "up walks away from the camera (+z)";
  EXPECT_NEAR(avatar()->position().x, start.x, 1e-3);
  // Full speed whatever the knob's travel.
  const float before = avatar()->position().z;
  run(6);
  // Six frames last 0.1 s, so the expected distance is a tenth of kAvatarSpeed. The knob is at its
  // limit by now, and the avatar has had 32 frames of dragging to reach a steady walk.
  EXPECT_NEAR(avatar()->position().z - before, st::kAvatarSpeed * 6 * kDt, 0.05f);
}

TEST_F(StorePlayer, HalfTurnTakesTheShorterWayAndWalksAnArc) {
  GameObject* a = avatar();
  pointer(Input::PointerAction::Down, 270, 300);
  pointer(Input::PointerAction::Move, 270, 400);  // north
  run(30);
  // Back down and a little to the right: turning right is the shorter way.
  pointer(Input::PointerAction::Move, 270 + 34, 300 - 94);
  // Taken before any frame reads the new finger position, so the sideways distance below is
  // measured from the start of the turn.
  const Vec3 turnStart = a->position();
  float maxX = -1e9f;
  bool wentLeft = false;
  for (int i = 0; i < 40; ++i) {
    run(1);
    const float yaw = a->eulerAngles().y;
    // Half a degree is left out around 0 and 180. The turn starts from north, where a heading a
    // hair to the left reads as 359.9, and that must not count as a turn to the left.
    if (yaw > 180.5f && yaw < 359.5f) wentLeft = true;
    maxX = std::max(maxX, a->position().x);
  }
  EXPECT_FALSE(wentLeft) << "the heading never passes through the left half";
  const Vec2 d = joystick()->direction;
  // With x as the first argument, atan2 gives a heading clockwise from +z: (0, 1) is 0 degrees,
  // (1, 0) is 90, and a pull of (34, -94) is about 160. Turning right is then 160 degrees against
  // 200 to the left. The joystick's own direction is used because its base may have trailed the
  // earlier drag.
  const float wanted = std::atan2(d.x, d.y) * kRad2Deg;
  EXPECT_GT(wanted, 150);
  EXPECT_NEAR(a->eulerAngles().y, wanted, 0.5f);
  EXPECT_GT(maxX - turnStart.x, 0.2f) << "it walks along its facing through the turn: an arc";
}

TEST_F(StorePlayer, ReleaseStopsWithinAFrame) {
  pointer(Input::PointerAction::Down, 270, 300);
  run(1);
  pointer(Input::PointerAction::Move, 200, 400);
  run(9);
  // Two positions one frame apart prove that the avatar is in motion just before the release.
  // Without that, the check that it stops would also pass for an avatar that never walked.
  const Vec3 walking = avatar()->position();
  run(1);
  const Vec3 walked = avatar()->position();
  ASSERT_GT(distance(walked, walking), 0) << "still walking when released";
  pointer(Input::PointerAction::Up, 200, 400);
  run(1);
  const Vec3 stopped = avatar()->position();
  EXPECT_EQ(stopped, walked) << "the release frame does not walk on the last direction";
  EXPECT_EQ(joystick()->direction, (Vec2{0, 0}));
  EXPECT_FALSE(avatar()->get<Animator>()->getBool("Run"));
  EXPECT_FALSE(at("Canvas/Joystick/Knob")->activeSelf());
  run(10);
  EXPECT_EQ(avatar()->position(), stopped);
}

TEST_F(StorePlayer, PressesThatBeginOnTheInterfaceNeverPlaceTheJoystick) {
  struct Case { const char* what; const char* shown; const char* pressed; };
  const Case cases[] = {
      {"a game panel button", nullptr, "Canvas/GamePanel/ReloadButton"},
      {"an open window", "Canvas/UpgradeWindow", "Canvas/UpgradeWindow"},
      {"the start panel", "StartCanvas/StartPanel", "StartCanvas/StartPanel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The window and the start panel have to be activated before they can take the press; the
    // button's case names nothing to show. Whatever is shown is hidden again at the end of its
    // case, so it cannot cover the next one.
    if (c.shown) at(c.shown)->setActive(true);
    // The rectangle holds x and y in its first two components and width and height in z and w, so
    // adding half of z and w gives the centre of the element.
    const Vec4 r = at(c.pressed)->get<RectTransform>()->screenRect(e->screenSize);
    const Vec2 p{r.x + r.z * 0.5f, r.y + r.w * 0.5f};
    const Vec3 start = avatar()->position();
    pointer(Input::PointerAction::Down, p.x, p.y);
    run(1);
    pointer(Input::PointerAction::Move, p.x + 150, 60);  // off the element, far from the touch
    run(20);
    EXPECT_FALSE(at("Canvas/Joystick/Base")->activeSelf());
    EXPECT_EQ(joystick()->direction, (Vec2{0, 0}));
    EXPECT_EQ(avatar()->position(), start);
    // The press is lifted and one frame run before the next case, because each case needs a new
    // press that begins on its own element.
    pointer(Input::PointerAction::Up, p.x + 150, 60);
    run(1);
    if (c.shown) at(c.shown)->setActive(false);
  }
  // A tap leaves nothing behind, and the next press on the world is the joystick's again,
  // even when it slides over a button.
  pointer(Input::PointerAction::Down, 270, 300);
  // Down and up are queued with no frame between them, so one frame sees the whole tap.
  pointer(Input::PointerAction::Up, 270, 300);
  run(2);
  EXPECT_FALSE(at("Canvas/Joystick/Base")->activeSelf());
  const Vec3 start = avatar()->position();
  const Vec4 r = at("Canvas/GamePanel/ReloadButton")->get<RectTransform>()->screenRect(e->screenSize);
  pointer(Input::PointerAction::Down, 270, 300);
  // This frame lets the press begin on the world before the finger slides. It is where the press
  // begins, not where it goes later, that decides whether the joystick owns it.
  run(1);
  pointer(Input::PointerAction::Move, r.x + r.z * 0.5f, r.y + r.w * 0.5f);
  run(20);
  EXPECT_TRUE(at("Canvas/Joystick/Base")->activeSelf());
  EXPECT_GT(joystick()->direction.length(), 0.99f);
  EXPECT_GT((avatar()->position() - start).length(), 1.0f);
}

TEST_F(StorePlayer, CameraKeepsItsOffsetAndRotation) {
  GameObject* cam = at("Main Camera");
  const Vec3 euler = cam->eulerAngles();
  avatar()->setPosition({-10, 0, 0});
  // The avatar is moved at once, and two seconds of frames give the camera time to arrive. With
  // the avatar at z 0, the camera's own z must be minus kCameraDistance.
  run(120);
  const Vec3 c = cam->position();
  EXPECT_NEAR(c.x, -10, 0.01f);
  EXPECT_NEAR(c.y, st::kCameraHeight, 0.01f);
  EXPECT_NEAR(c.z, -st::kCameraDistance, 0.01f);
  EXPECT_EQ(cam->eulerAngles(), euler);
  // The avatar shows in the lower middle of an upright phone screen.
  const Vec3 sp = cam->get<Camera>()->worldToScreen(avatar()->position(), e->screenSize);
  // The screen is 540 wide, so 270 is its middle. The bounds on y, 192 and 432 out of 960, count
  // from the bottom edge.
  EXPECT_NEAR(sp.x, 270, 1);
  EXPECT_GT(sp.y, 960 * 0.2f);
  EXPECT_LT(sp.y, 960 * 0.45f);
}

TEST_F(StorePlayer, CameraShowsTheAvatarsNeighbourhoodAndFadesWallsInTheWay) {
  GameObject* camObj = at("Main Camera");
  const Camera* cam = camObj->get<Camera>();
  const Vec2 screen = e->screenSize;
  // On the screen and clear of the top bar of buttons.
  auto inView = [&](Vec3 p) {
    const Vec3 sp = cam->worldToScreen(p, screen);
    // The z test comes first because a point behind the camera can still project to coordinates
    // inside the screen. The 130 pixels taken off the height are the strip of the top bar.
    return sp.z > 0 && sp.x > 0 && sp.x < screen.x && sp.y > 0 && sp.y < screen.y - 130;
  };
  struct Case {
    const char* where;
    Vec3 avatar;
    std::vector<Vec3> seen;
  };
  const Case cases[] = {
      {"aisle by the shoe shelf", {-8.5f, 0, 0}, {{-12, 0, -3}, {-12, 0, 3}, {-13, 0, 8}}},
      {"behind the desk", st::kCashierSpot, {st::kDeskMoneyPosition, st::kQueueSlots[2], st::kDeskPosition}},
      {"at the entrance", st::kAvatarStart, {{st::kEntranceX, 0, -st::kHalfDepth}, {-5, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    avatar()->setPosition(c.avatar);
    run(90);
    for (const Vec3& p : c.seen) EXPECT_TRUE(inView(p)) << p.x << ", " << p.z;
    // Seven units to either side of the avatar, at its depth, are in the picture.
    EXPECT_TRUE(inView(c.avatar + Vec3{-7, 0, 0}));
    EXPECT_TRUE(inView(c.avatar + Vec3{7, 0, 0}));
  }

  // The front wall between the camera and an avatar close to it fades, and comes back.
  auto alpha = [&](const char* wall) {
    return at(std::string("Walls/") + wall)->get<MeshRenderer>()->sharedMaterial->color.a;
  };
  avatar()->setPosition({-8, 0, -14.3f});
  run(60);
  EXPECT_NEAR(alpha("Wall South West"), st::kWallFadedAlpha, 1e-4f);
  // The other walls must stay at exactly 1. Alpha is read from the material, so this also fails if
  // the walls came to share one material, since fading one would then fade them all.
  for (const char* other : {"Wall South East", "Wall West", "Wall East", "Wall North"}) EXPECT_EQ(alpha(other), 1.0f) << other;
  avatar()->setPosition({-8, 0, -6});
  run(60);
  EXPECT_EQ(alpha("Wall South West"), 1.0f);
}

// --- Goods ------------------------------------------------------------------------------------

TEST_F(StorePlayer, ProductionPointsAreRefilledAndPickUpsPile) {
  stocked();
  ProductionPoint* tshirts = point("TShirt");
  EXPECT_FALSE(tshirts->isItemSpaceAvailable);
  GameObject* s0 = slot("TShirt", 0);
  GameObject* s1 = slot("TShirt", 1);
  // The Refs are taken while the goods still stand in their slots, because picking up clears
  // itemObj. They follow the goods onto the pile and turn false once the objects are destroyed,
  // which the end of the test relies on.
  Ref<GameObject> first = s0->get<ItemSpawner>()->itemObj;
  Ref<GameObject> second = s1->get<ItemSpawner>()->itemObj;
  ASSERT_TRUE(first && second);

  // Two pick-ups within one jump aim at the same spot and land one step apart.
  avatar()->setPosition(s0->position());
  run(1, kStep);
  avatar()->setPosition(s1->position());
  run(1, kStep);
  ASSERT_EQ(pile()->collectedItem.size(), 2u);
  EXPECT_EQ(haptics, (std::vector<int>{30, 30}));
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "ItemCollect"), 2);
  EXPECT_TRUE(tshirts->isItemSpaceAvailable) << "taking a crew-delivered good flags its point";
  EXPECT_FALSE(s0->get<ItemSpawner>()->itemObj);
  avatar()->setPosition({-17, 0, 5});  // off the pallet
  run(30);
  const float foot = st::kCollectPoint.y;
  EXPECT_NEAR(first->localPosition().y, foot, 1e-4);
  EXPECT_NEAR(second->localPosition().y, foot + 0.5f, 1e-4);
  // Each good raises the collect point by 0.5: the first lands at the foot, the second at foot +
  // 0.5, and the point waits at foot + 1.0 for a third.
  EXPECT_NEAR(pile()->itemCollectPos->localPosition().y, foot + 1.0f, 1e-4);
  EXPECT_TRUE(avatar()->get<Animator>()->getBool("Carry"));

  // The trash bin takes every carried kind and returns the collect point to the foot.
  sounds.clear();
  avatar()->setPosition(st::kTrashBinPosition + Vec3{-1.3f, 0, 0});
  // One physics step empties the whole pile here, unlike a shelf, which takes one good per step.
  // The goods leave the list at once but still have to land, so their destruction is checked only
  // after 30 more frames.
  run(1, kStep);
  EXPECT_TRUE(pile()->collectedItem.empty());
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "ItemPlace"), 2);
  EXPECT_NEAR(pile()->itemCollectPos->localPosition().y, foot, 1e-4);
  run(30);
  EXPECT_FALSE(first) << "the bin destroys what lands in it";
  EXPECT_FALSE(avatar()->get<Animator>()->getBool("Carry"));
}

TEST_F(StorePlayer, CarryLimitRefusesAFifthGoodAndLeavesItsSlotAlone) {
  stocked();
  // Four goods fill the pile to its limit without touching the production point, so its slots are
  // still full when the avatar arrives.
  for (int i = 0; i < 4; ++i) carry("Shoe");
  ProductionPoint* shoes = point("Shoe");
  GameObject* s = slot("Shoe", 0);
  Ref<GameObject> waiting = s->get<ItemSpawner>()->itemObj;
  haptics.clear();
  avatar()->setPosition(s->position());
  // Three physics steps on the slot give the pick-up repeated chances, so a limit that held only
  // on the first contact would fail here.
  run(3, kStep);
  EXPECT_EQ(pile()->collectedItem.size(), 4u);
  EXPECT_EQ(s->get<ItemSpawner>()->itemObj.get(), waiting.get());
  // The refused good must still be marked for pick-up, so that it can be taken once the pile has
  // room, and its point must not ask the crew for a replacement.
  EXPECT_TRUE(waiting->get<Item>()->goToPlayer);
  EXPECT_FALSE(shoes->isItemSpaceAvailable);
  EXPECT_TRUE(haptics.empty());
}

TEST_F(StorePlayer, SelfRefillingGoodLeavesACopyAtOnce) {
  stocked();
  GameObject* s = slot("TShirt", 2);
  Ref<GameObject> good = s->get<ItemSpawner>()->itemObj;
  // Clearing notSpawnAuto makes the good refill its own slot: a copy appears under the same slot
  // in the step that takes the original. The point is therefore never short and its flag stays
  // clear, whereas taking a crew-delivered good sets it.
  good->get<Item>()->notSpawnAuto = false;
  avatar()->setPosition(s->position());
  run(1, kStep);
  Ref<GameObject> copy = s->get<ItemSpawner>()->itemObj;
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), good.get());
  EXPECT_EQ(copy->parent(), s);
  EXPECT_EQ(copy->get<Item>()->itemName, "TShirt");
  EXPECT_FALSE(point("TShirt")->isItemSpaceAvailable);
}

// --- Shelves ----------------------------------------------------------------------------------

TEST_F(StorePlayer, SixSlotShelfTakesFourOfFiveOnePerPhysicsStep) {
  Shelf* sh = shelf("TShirt");
  ASSERT_EQ(sh->collectFoodCapacity, 6);
  // Raised before carrying, because the second load is five goods and the usual limit is four.
  pile()->maxItemPlayerCarry = 7;
  for (int i = 0; i < 2; ++i) carry("TShirt");
  standAt(sh);
  // One step to enter the volume and one for each of the two goods, with one to spare.
  run(4, kStep);
  ASSERT_EQ(sh->collectedItems.size(), 2u);
  // Leaving the volume makes the next standAt a fresh entry, so the count of steps starts again
  // from the enter step.
  avatar()->setPosition({-16, 0, -8});  // out of the volume
  run(2, kStep);
  for (int i = 0; i < 5; ++i) carry("TShirt");
  sounds.clear();
  standAt(sh);
  run(1, kStep);  // the enter step stocks nothing
  // Two goods already lie on the shelf, so the sizes run 3, 4, 5, 6 over four steps. The fifth
  // good finds no slot and stays on the pile, even after the three extra steps that follow.
  for (size_t expected = 3; expected <= 6; ++expected) {
    run(1, kStep);
    EXPECT_EQ(sh->collectedItems.size(), expected);
  }
  run(3, kStep);
  EXPECT_EQ(sh->collectedItems.size(), 6u);
  EXPECT_EQ(pile()->collectedItem.size(), 1u);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "ItemPlace"), 4);
  EXPECT_EQ(sh->shelfTopTransform->position(), sh->shelfPos[5]->position()) << "a full shelf keeps its marker";
  run(30);
  for (size_t i = 0; i < 6; ++i) {
    Item* it = sh->collectedItems[i].get();
    EXPECT_TRUE(it->goToCustomer);
    EXPECT_EQ(it->gameObject().parent(), &sh->gameObject());
    // Each good has two looks as children: child 0 for the hand and child 1 for the shelf. Landing
    // on the shelf swaps them, and GotoCustomer below swaps them back.
    EXPECT_FALSE(it->gameObject().child(0)->activeSelf()) << "shelf look";
    EXPECT_TRUE(it->gameObject().child(1)->activeSelf());
  }
  EXPECT_NEAR(distance(sh->collectedItems[5]->gameObject().position(), sh->shelfPos[5]->position()), 0, 1e-3);

  // A customer takes the top good: the marker steps back, and the next good lands there.
  Ref<Item> taken = sh->collectedItems.back();
  // The good has to leave the list before the marker is moved. Five goods remain, so the next free
  // slot is index 5, the same place where the marker rested while the shelf was full.
  sh->collectedItems.pop_back();
  sh->MoveShelfTopTransform();
  EXPECT_EQ(sh->shelfTopTransform->position(), sh->shelfPos[5]->position());
  taken->GotoCustomer(at("Player/Head"), {});
  EXPECT_TRUE(taken->gameObject().child(0)->activeSelf()) << "hand look";
}

TEST_F(StorePlayer, TopMostMatchingGoodGoesFirst) {
  Shelf* dresses = shelf("TShirt");
  dresses->shelfFoodName = "Dress";  // the Dress shelf opens later; same shelf record
  Item* bottom = carry("Dress");
  Item* pant = carry("Pant");
  Item* top = carry("Dress");
  standAt(dresses);
  // The first step only enters the volume and the second stocks one good, which must be the last
  // one piled.
  run(2, kStep);
  ASSERT_EQ(dresses->collectedItems.size(), 1u);
  EXPECT_EQ(dresses->collectedItems[0].get(), top);
  run(1, kStep);
  ASSERT_EQ(dresses->collectedItems.size(), 2u);
  // The pant lay above this dress, so the search has to skip goods of other kinds instead of
  // stopping at the first mismatch.
  EXPECT_EQ(dresses->collectedItems[1].get(), bottom);
  run(3, kStep);
  ASSERT_EQ(pile()->collectedItem.size(), 1u);
  EXPECT_EQ(pile()->collectedItem[0].get(), pant);
  EXPECT_NEAR(pant->gameObject().localPosition().y, st::kCollectPoint.y, 1e-4) << "at the foot after the rebuild";
  EXPECT_NEAR(pile()->itemCollectPos->localPosition().y, st::kCollectPoint.y + 0.5f, 1e-4);
}

// --- Money ------------------------------------------------------------------------------------

TEST_F(StorePlayer, NotesFillLayersOfTwelveAndCollectFiveCoinsEach) {
  MoneyStack* stack = at("BillingDesk/MoneyStack")->get<MoneyStack>();
  const Vec3 p0 = stack->moneyPos[0]->position();
  // Each call hands out the next of the twelve places in a layer. After the twelfth, moneyPosCount
  // wraps to 0 and the places rise, so the thirteenth lies 0.3 above the first.
  for (int i = 0; i < 12; ++i) stack->TakeNextNotePosition();
  EXPECT_EQ(stack->moneyPosCount, 0);
  EXPECT_NEAR(distance(stack->TakeNextNotePosition(), p0 + Vec3{0, 0.3f, 0}), 0, 1e-5) << "13th: a layer up";

  // Seven landed notes; the avatar walks in.
  for (int i = 0; i < 7; ++i) {
    GameObject* n = e->create("Note");
    n->setPosition(stack->TakeNextNotePosition());
    stack->NoteLanded(n);
  }
  e->prefs().setInt(keys::Money, 100);
  // The balance picks up the directly written 100 in this frame, before the collection adds to it.
  run(1);
  sounds.clear();
  int moneyWrites = 0;
  // Registered after the 100 was written, so only writes made by the collection are counted. The
  // comparison adds 1 for each change of the money key and 0 for other events.
  e->addEventListener([&](const Json& ev) { moneyWrites += ev["event"] == "pref" && ev["key"] == keys::Money; });
  CoinsManager* coins = at("CoinsManager")->get<CoinsManager>();
  avatar()->setPosition(stack->gameObject().position());
  run(1, kStep);
  run(1, kStep);
  EXPECT_TRUE(stack->money.empty()) << "empty for new payments at once";
  EXPECT_EQ(stack->NoteCount(), 0);
  EXPECT_EQ(stack->moneyPosCount, 0);
  EXPECT_EQ(stack->moneyPosParent->position().y, 0);
  // Seven notes at 5 coins add 35 to the 100. The full sum is saved before the notes land, while
  // the label still shows the old amount.
  EXPECT_EQ(e->prefs().getInt(keys::Money), 135) << "saved as the collection begins";
  EXPECT_EQ(coins->collectedMoney(), 135);
  EXPECT_EQ(moneyWrites, 1) << "one write for the whole stack";
  EXPECT_EQ(coins->collectedMoneyText->text, "$100") << "the label counts the notes in as they land";
  run(30);
  EXPECT_EQ(e->prefs().getInt(keys::Money), 135);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "MoneyCollect"), 7);
  EXPECT_EQ(coins->collectedMoneyText->text, "$135");
  EXPECT_EQ(moneyWrites, 1);
  EXPECT_NEAR(distance(stack->TakeNextNotePosition(), {p0.x, st::kNoteSize.y * 0.5f, p0.z}), 0, 1e-4)
      << "the next payment starts the base layer at height 0";
}

// Two hours of an uncollected desk: the pile stops at its shown layers and the rest is a
// count, so the scene holds a bounded number of notes; collecting still pays every note, and
// leaving the scene while the notes fly loses none of it.
TEST_F(StorePlayer, AnUncollectedDeskIsACountAndItsCollectionSurvivesLeaving) {
  MoneyStack* stack = at("BillingDesk/MoneyStack")->get<MoneyStack>();
  constexpr int kNotes = 4200;
  float top = 0;
  std::vector<Ref<GameObject>> made;
  for (int i = 0; i < kNotes; ++i) {
    GameObject* n = e->create("Note");
    made.push_back(n);
    const Vec3 aim = stack->TakeNextNotePosition();
    // Tracks the highest place handed out. The places rise with the pile, so moneyPos[0] is read
    // after the loop, when it stands at the top layer.
    top = std::max(top, aim.y);
    n->setPosition(aim);
    stack->NoteLanded(n);
  }
  EXPECT_EQ(stack->NoteCount(), kNotes);
  EXPECT_EQ(static_cast<int>(stack->money.size()), MoneyStack::kShownNotes);
  EXPECT_LE(top, stack->moneyPos[0]->position().y + 1e-4f) << "the pile stops at its top layer";
  run(1);
  // A Ref yields null once its object is destroyed, so this counts the notes that still exist out
  // of all that were made.
  const auto notesInScene = std::count_if(made.begin(), made.end(), [](const Ref<GameObject>& n) { return n.get(); });
  EXPECT_EQ(notesInScene, MoneyStack::kShownNotes) << "the notes beyond the pile are gone";

  e->prefs().setInt(keys::Money, 100);
  avatar()->setPosition(stack->gameObject().position());
  run(2, kStep);
  EXPECT_EQ(stack->NoteCount(), 0);
  // 4200 notes at 5 coins are 21000, so the balance becomes 21100, although only the shown notes
  // existed as objects.
  EXPECT_EQ(e->prefs().getInt(keys::Money), 100 + 5 * kNotes);
  // Only two physics steps, 0.04 s, have passed since the avatar reached the stack. The balance is
  // checked again 30 frames later because neither a loss nor a second payment may follow the scene
  // change.
  ASSERT_TRUE(e->loadSceneNow(game::scenes::MainMenuName)) << "Home while the notes still fly";
  run(30);
  EXPECT_EQ(e->prefs().getInt(keys::Money), 100 + 5 * kNotes);
}

TEST_F(StorePlayer, BalanceIsTheSavedKeyEveryFrame) {
  CoinsManager* coins = at("CoinsManager")->get<CoinsManager>();
  Text* label = coins->collectedMoneyText.get();
  e->prefs().setInt(keys::Money, 120);  // written behind the balance's back
  run(1);
  EXPECT_EQ(coins->collectedMoney(), 120);
  EXPECT_EQ(label->text, "$120");
  // In this scene the M key adds 50000 coins, which turns 120 into 50120 in both the save and the
  // label.
  e->input.queueKey("M");
  run(1);
  EXPECT_EQ(e->prefs().getInt(keys::Money), 50120);
  EXPECT_EQ(label->text, "$50120");
  e->prefs().setInt(keys::Money, 3);
  // The balance has to read the 3 before LessMoney works on it. Spending 5 then gives -2: the
  // amount is not held at zero, and the label and the save change without another frame.
  run(1);
  coins->LessMoney(5);
  EXPECT_EQ(label->text, "$-2");
  EXPECT_EQ(e->prefs().getInt(keys::Money), -2);
  // One below the largest 32-bit value, so adding 5 would overflow; the sum has to stop at
  // INT32_MAX.
  e->prefs().setInt(keys::Money, INT32_MAX - 1);
  run(1);
  coins->AddMoney(5);
  EXPECT_EQ(e->prefs().getInt(keys::Money), INT32_MAX) << "saturates instead of wrapping";
}

// --- The headless script ------------------------------------------------------------------------

TEST(StoreScript, WalksFromTheEntranceToAProductionPointAndStocksAShelf) {
  Engine e;
  velto::testing::ScriptDriver script(e);
  ASSERT_TRUE(e.loadSceneNow(velto::game::scenes::StoreName));
  std::ifstream in(std::string(VELTO_SOURCE_DIR) + "/tests/scripts/store_walk.jsonl");
  ASSERT_TRUE(in.good());
  std::map<std::string, Json> seen;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    // Each non-empty line of the script is one JSON command, run in order against this engine.
    // Replies with an id are kept under that name for the checks below, and a repeated id would
    // replace the earlier reply.
    Json r = script.ok(Json::parse(line));
    if (r.contains("id")) seen[r["id"].get<std::string>()] = r["object"];
  }
  // Finds a behaviour by the type name used in the reply, such as FoodPlaceManager for the shelf,
  // which is not its C++ class name. An object without that behaviour gives a null value.
  auto fields = [](const Json& o, const char* type) {
    for (const Json& b : o["behaviours"])
      if (b["type"] == type) return b["fields"];
    return Json();
  };
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen["at the entrance"]["position"], Json::array({0.0, 0.0, -12.5}));
  EXPECT_GE(fields(seen["over the TShirt production point"], "PlayerManager")["collectedItem"].size(), 2u);
  Json onShelf = fields(seen["the TShirt shelf"], "FoodPlaceManager")["collectedItems"];
  EXPECT_GE(onShelf.size(), 2u);
  // The reply lists goods as paths, so they are looked up in the engine, which still holds the
  // scene as the script left it.
  for (const Json& p : onShelf) EXPECT_EQ(e.findPath(p.get<std::string>())->get<Item>()->itemName, "TShirt");
  EXPECT_TRUE(fields(seen["at the TShirt shelf"], "PlayerManager")["collectedItem"].empty());
}

}  // namespace

namespace {

TEST(StoreScript, SameSeedAndInputsGiveTheSameStoreFrameByFrame) {
  // The hashes come back through a reference because ASSERT_TRUE can only be used in a function
  // that returns void. Each call builds its own engine with the same seed, so nothing carries over
  // from the first run to the second.
  auto run = [](std::vector<uint64_t>& hashes) {
    Engine e(EngineConfig{.seed = 5});
    ASSERT_TRUE(e.loadSceneNow(velto::game::scenes::StoreName));
    e.findPath(kPlay)->get<Button>()->click();
    e.input.queuePointer(Input::PointerAction::Down, 270, 300);
    for (int f = 0; f < 240; ++f) {
      // The finger circles the touch point at a radius of 80 pixels, 0.05 radians further each
      // frame. Over 240 frames that is nearly two turns, so the avatar keeps changing direction.
      const float a = static_cast<float>(f) * 0.05f;
      e.input.queuePointer(Input::PointerAction::Move, 270 + 80 * std::sin(a), 300 + 80 * std::cos(a));
      e.frame(kDt);
      // Samples frames 0, 20, up to 220, twelve hashes in all. The index of the first mismatch
      // times 20 gives the first sampled frame at which the two runs differ.
      if (f % 20 == 0) hashes.push_back(e.stateHash());
    }
  };
  std::vector<uint64_t> first, second;
  run(first);
  run(second);
  EXPECT_EQ(first, second);
}

}  // namespace
