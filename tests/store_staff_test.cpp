// Staff helpers at work and their stations, the store's screen manager and its video reward,
// the tutorial's markers and the skin shop, as the store scene runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/ads_sdk.h"
#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/device.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/navigation.h"
#include "engine/prefs.h"
#include "engine/rendering.h"
#include "engine/time.h"
#include "engine/widgets.h"
#include "game/shell/GameFacts.h"
#include "game/shell/TutorialMarkers.h"
#include "game/shell/Tutorial.h"
#include "game/staff/BillingDesk.h"
#include "game/staff/Customer.h"
#include "game/staff/Helper.h"
#include "game/staff/HelperStationPoint.h"
#include "game/staff/HelperSpawner.h"
#include "game/shell/CoinsManager.h"
#include "game/goods/Shelf.h"
#include "game/store/StoreGameManager.h"
#include "game/goods/Item.h"
#include "game/store/Joystick.h"
#include "game/goods/ProductionPoint.h"
#include "game/goods/MoneyStack.h"
#include "game/goods/CarryPile.h"
#include "game/store/PromptPlacer.h"
#include "game/store/SkinShop.h"
#include "scenes/store_values.h"
#include "tests/store_fixture.h"

using namespace velto;
using namespace velto::game;
namespace st = velto::scenes::store;

namespace {

// One frame at 60 a second. The reload test subtracts two of these from 8 s to stop just short of
// the helper's return.
constexpr double kDt = 1.0 / 60.0;

// Each test drives the store through one engine, `e`. launch() replaces the engine, and with it
// the save, while load() keeps both and only builds the scene again. Pointers to helpers, windows
// or the shop belong to one loaded scene, so tests look them up again after either call.
struct StoreStaff : velto::testing::StoreFixture {
  /// A launch with `coins`; `stations` opens the buy-point chain up to both helper stations.
  void launch(int coins, bool stations = true, ads::SdkConfig ads = {}) {
    // Destroys the old engine first. Assigning the new one alone would construct it while the old
    // one is still alive, which matters in tests that launch once per case.
    e.reset();
    e = std::make_unique<Engine>();
    e->log.keep = true;
    e->log.toStderr = false;
    // The ads setup, the coins and the unlock keys all go in before load(), so the scene starts
    // from them instead of meeting them halfway.
    e->adsSdk().setConfig(ads);
    e->prefs().setInt(keys::Money, coins);
    // The numbers are not a plain run: 2 is left out. Only the key's number varies; each gets the
    // same text, "True".
    if (stations)
      for (int n : {1, 3, 4, 5, 6}) e->prefs().setString(keys::numbered(n, keys::Unlocked), "True");
    load();
  }
  /// Loads the store again on the same save.
  void load() {
    // The avatar is parked before the first frame after the load, so no pad or stack reacts to
    // wherever the scene placed it.
    loadStore();
    park();
    run(1);
  }
  /// Out of every volume that matters, by the west wall.
  void park() { avatar()->setPosition({-18, 0, -3}); }
  int money() { return e->prefs().getInt(keys::Money, 0); }
  HelperStationPoint* point(int i) { return at("HelperStation " + std::to_string(i))->get<HelperStationPoint>(); }
  HelperSpawner* window(int i) { return point(i)->window->get<HelperSpawner>(); }
  /// Opens station i's window (as stepping on its point does) and clicks one of its buttons.
  void click(int i, Ref<Button> HelperSpawner::*button) {
    // Opening comes before every click, even when the window is already up, because the buttons
    // take the balance into account when the window is shown, not when coins arrive.
    point(i)->OpenWindow();
    Button* b = (window(i)->*button).get();
    // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test goes
    // on with its next line.
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->gameObject().activeInHierarchy());
    ASSERT_TRUE(b->interactable);
    b->click();
  }
  void hire(int i) {
    click(i, &HelperSpawner::helperBuybtn);
    point(i)->CloseWindow();
  }
  /// Walks the avatar through `route` with the joystick: held down, pointed at each point
  /// in turn (up on the screen is north), released at the end.
  void walk(std::vector<Vec3> route) {
    // The pointer goes r pixels from the press point, towards the target. For a target 3 east and
    // 4 north, len is 5 and the pointer moves to 270 + 48, 300 + 64. The direction is worked out
    // again each frame, so the path corrects itself.
    const float x0 = 270, y0 = 300, r = 80;
    e->input.queuePointer(Input::PointerAction::Down, x0, y0);
    run(1);
    for (const Vec3& p : route) {
      // At most 1200 frames per point. Running out is not a failure here: the walk turns to the
      // next point, and the caller's own checks must notice.
      for (int i = 0; i < 60 * 20; ++i) {
        const Vec3 d = p - avatar()->position();
        const float len = std::sqrt(d.x * d.x + d.z * d.z);
        // Height is left out of the distance. Stopping at 0.3 also keeps the divisions below away
        // from a length of zero.
        if (len < 0.3f) break;
        e->input.queuePointer(Input::PointerAction::Move, x0 + r * d.x / len, y0 + r * d.z / len);
        run(1);
      }
    }
    e->input.queuePointer(Input::PointerAction::Up, x0, y0);
    run(2);
  }
  int stocked() {
    int n = 0;
    for (Shelf* s : e->findAll<Shelf>()) n += static_cast<int>(s->collectedItems.size());
    return n;
  }
};

}  // namespace

// --- Helpers ------------------------------------------------------------------------------------

TEST_F(StoreStaff, HiredHelperRestocksAShelfBelowHalfWithoutInputAndDumpsWhatItCannotPlace) {
  // Follows one helper through a whole round: fetch, stock, throw away the rest, start again. The
  // shelf is filled behind its back midway, which forces the leftover case.
  launch(1000);
  EXPECT_FALSE(e->findOne<Helper>()) << "nothing is hired on a fresh save";
  hire(1);
  EXPECT_EQ(money(), 1000 - st::kHelperStationLayouts[0].moneyIncreaseVal);
  EXPECT_TRUE(e->prefs().hasKey("1Helper"));
  Helper* h = e->findOne<Helper>();
  ASSERT_NE(h, nullptr);
  CarryPile* pile = h->carryPile.get();

  // First round: it fetches a pile and stocks a shelf that is below half full.
  ASSERT_TRUE(runUntil([&] { return h->checkReachedShelf; }, 40)) << "never came back from a slot with a pile";
  Shelf* target = h->targetShelfPos->parent()->get<Shelf>();
  ASSERT_NE(target, nullptr);
  // Checked while the goods are still in the helper's hands, so the count is what the shelf held
  // when it was chosen, give or take what happened on the way.
  EXPECT_LT(static_cast<int>(target->collectedItems.size()), target->collectFoodCapacity / 2);
  EXPECT_GE(static_cast<int>(pile->collectedItem.size()), st::kHelperMinimumCarry);
  EXPECT_EQ(pile->currentItemName, target->shelfFoodName);
  const size_t before = target->collectedItems.size();

  // Meanwhile the shelf fills up to one free slot: one good fits, the rest goes to the bin.
  const int carried = static_cast<int>(pile->collectedItem.size());
  // Leaves exactly one slot free. With a capacity of 8 and 2 goods already there, 8 - 1 - 2 = 5
  // are added, making 7.
  stock(target->shelfFoodName, target->collectFoodCapacity - 1 - static_cast<int>(before));
  ASSERT_TRUE(runUntil([&] { return pile->collectedItem.empty(); }, 40));
  EXPECT_EQ(static_cast<int>(target->collectedItems.size()), target->collectFoodCapacity);
  const Vec3 bin = at("TrashBin")->position();
  // Read on the very frame the pile became empty, so the helper's position tells where the last
  // goods went.
  EXPECT_LT((h->gameObject().position() - bin).length(), 2.5f) << "emptied at the trash bin";
  run(40);  // the thrown goods land and are gone
  int left = 0;
  // Only goods of the shelf's kind lying near the bin are counted, so stock elsewhere in the store
  // does not disturb the result. One carried good fitted on the shelf, hence carried - 1 in the
  // message.
  for (Item* it : e->findAll<Item>())
    if (it->itemName == target->shelfFoodName && (it->gameObject().position() - bin).length() < 1.5f) ++left;
  EXPECT_EQ(left, 0) << carried - 1 << " goods thrown away";

  // And it starts over by itself.
  ASSERT_TRUE(runUntil([&] { return !pile->collectedItem.empty(); }, 40));
}

TEST_F(StoreStaff, HiringAndUpgradesSurviveAReloadAndTheHelperIsBackAfterEightSeconds) {
  launch(5000);
  const auto& layout = st::kHelperStationLayouts[1];
  hire(2);
  // Gives the new helper two frames in the scene before the upgrades are bought, since they are
  // expected to change the live helper as well as the save.
  run(2);
  click(2, &HelperSpawner::helperCapacityBtn);
  click(2, &HelperSpawner::helperSpeedBtn);
  click(2, &HelperSpawner::helperSpeedBtn);
  const int price = layout.moneyIncreaseVal;
  // Capacity and speed have separate price series, both starting at the hire price. The hire costs
  // 1 price, the capacity step 1, and the speed steps 1 and then 2, so 5 prices in all.
  EXPECT_EQ(money(), 5000 - price - price - (price + 2 * price));
  Helper* h = window(2)->helper.get();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->carryPile->maxItemPlayerCarry, st::kHelperCarryLimit + 1);
  EXPECT_FLOAT_EQ(h->agent->speed, st::kHelperSpeed + 2);

  load();
  EXPECT_FALSE(e->findOne<Helper>());
  // load() has already run one frame, so stopping two frames short of 8 s leaves the clock just
  // under it. The three frames after the check carry it past.
  runFor(8 - 2 * kDt);
  EXPECT_FALSE(e->findOne<Helper>()) << "not before 8 s";
  run(3);
  h = e->findOne<Helper>();
  ASSERT_NE(h, nullptr);
  // The link must hold in both directions: the helper knows its window, and the window reaches the
  // helper that later upgrades change.
  EXPECT_EQ(h->helperSpawner.get(), window(2));
  EXPECT_EQ(window(2)->helper.get(), h);
  EXPECT_EQ(h->carryPile->maxItemPlayerCarry, st::kHelperCarryLimit + 1);
  EXPECT_FLOAT_EQ(h->agent->speed, st::kHelperSpeed + 2);
  EXPECT_FALSE(window(1)->helper.get()) << "station 1 was never hired";

  // The window remembers: no hire offer, next prices one step up.
  point(2)->OpenWindow();
  EXPECT_FALSE(window(2)->helperBuybtn->gameObject().parent()->activeSelf());
  EXPECT_TRUE(window(2)->helperCapacityBtn->gameObject().parent()->activeSelf());
  // The next price is the hire price times one more than the steps bought: one capacity step gives
  // 2 times, two speed steps give 3 times.
  EXPECT_EQ(window(2)->capacityBuyValText->text, std::to_string(2 * price));
  EXPECT_EQ(window(2)->speedBuyValText->text, std::to_string(3 * price));
}

TEST_F(StoreStaff, UpgradesBoughtBeforeTheHelperAppearsAreNotLost) {
  launch(5000);
  hire(1);
  run(2);
  load();
  runFor(3);
  // The clicks below only prove something if no helper is there to receive them.
  ASSERT_FALSE(e->findOne<Helper>());
  // The upgrade buttons work in the first 8 s: the upgrade waits in the save for the helper.
  click(1, &HelperSpawner::helperCapacityBtn);
  click(1, &HelperSpawner::helperSpeedBtn);
  // Three seconds before the clicks and six after them make 9, past the 8 s return.
  runFor(6);
  Helper* h = e->findOne<Helper>();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->carryPile->maxItemPlayerCarry, st::kHelperCarryLimit + 1);
  EXPECT_FLOAT_EQ(h->agent->speed, st::kHelperSpeed + 1);
}

TEST_F(StoreStaff, CapacitySeriesEndsWithThePurchaseAtTheTopEvenWhenAStepJumpsOverIt) {
  // The rows fit a top of 6 that is compared with the limit before the step is added. From 5 by 1,
  // the purchase made at 6 ends the series at 7. From 5 by 2, the first purchase lands on 7, over
  // the top, so one more is sold and ends it at 9.
  struct Case {
    int start, step;
    std::vector<int> limits;  // after each purchase until the series is over
  };
  const Case cases[] = {{5, 1, {6, 7}}, {5, 2, {7, 9}}, {3, 1, {4, 5, 6, 7}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " by " + std::to_string(c.step));
    launch(100000);
    HelperSpawner* w = window(1);
    // Set before hiring, because the helper gets its starting limit from this prefab. A limit
    // changed later would not give the series its intended start.
    w->helperPrefab->get<CarryPile>()->maxItemPlayerCarry = c.start;
    w->increaseCapacityVal = c.step;
    hire(1);
    run(2);
    Helper* h = w->helper.get();
    for (size_t k = 0; k < c.limits.size(); ++k) {
      click(1, &HelperSpawner::helperCapacityBtn);
      EXPECT_EQ(h->carryPile->maxItemPlayerCarry, c.limits[k]);
      EXPECT_EQ(e->prefs().getInt("1CapacityVal", 0), c.limits[k]);
      // The flag may appear only with the last purchase of the row: k counts from 0, so k + 1
      // equals the size just once.
      EXPECT_EQ(e->prefs().hasKey("1CapacityFull"), k + 1 == c.limits.size());
    }
    // At first the button stays but is dead. Only opening the window again swaps it for the
    // notice, which is why the window is closed and reopened before the next checks.
    EXPECT_FALSE(w->helperCapacityBtn->interactable);
    point(1)->CloseWindow();
    point(1)->OpenWindow();
    EXPECT_FALSE(w->helperCapacityBtn->gameObject().activeSelf()) << "reopened: the notice replaces the button";
    EXPECT_TRUE(w->capacityFullText->activeSelf());
  }
  // Speed: from 2.5 by 1 the speed never equals the top of 5 exactly; the purchase at 5.5 is
  // the last.
  ASSERT_FLOAT_EQ(st::kHelperSpeed, 2.5f);
  // Continues on the last row's launch. Its purchases raised only the capacity, so the speed
  // series is still at its start.
  Helper* h = window(1)->helper.get();
  for (float expect : {3.5f, 4.5f, 5.5f, 6.5f}) {
    // Asked before each purchase, so the flag is known to be absent up to the fourth one, and the
    // check after the loop pins it to that one.
    ASSERT_FALSE(e->prefs().hasKey("1SpeedFull"));
    click(1, &HelperSpawner::helperSpeedBtn);
    EXPECT_FLOAT_EQ(h->agent->speed, expect);
  }
  EXPECT_TRUE(e->prefs().hasKey("1SpeedFull"));
  EXPECT_FALSE(window(1)->helperSpeedBtn->interactable);
}

TEST_F(StoreStaff, WindowButtonsFollowTheBalanceOnlyWhenShownOrAfterAPurchase) {
  const int price = st::kHelperStationLayouts[0].moneyIncreaseVal;
  launch(price - 1);
  point(1)->OpenWindow();
  HelperSpawner* w = window(1);
  EXPECT_FALSE(w->helperBuybtn->interactable);
  EXPECT_FALSE(w->helperCapacityBtn->gameObject().parent()->activeSelf()) << "no upgrades before hiring";
  // Writes the balance straight into the save, with no purchase and no reopening, so nothing tells
  // the window to look at it again.
  e->prefs().setInt(keys::Money, price);
  run(2);
  EXPECT_FALSE(w->helperBuybtn->interactable) << "coins arriving while the window is open change nothing";
  point(1)->CloseWindow();
  point(1)->OpenWindow();
  EXPECT_TRUE(w->helperBuybtn->interactable);
}

// --- Screen manager ----------------------------------------------------------------------------

TEST_F(StoreStaff, FreshVisitOpensOnTheStartPanelAndKeysAndNetworkWork) {
  launch(0, false);
  StoreGameManager* gm = StoreGameManager::current();
  ASSERT_NE(gm, nullptr);
  EXPECT_EQ(e->time.targetFrameRate, 60);
  EXPECT_TRUE(gm->startPanel->activeInHierarchy());
  EXPECT_FALSE(gm->gamePanel->activeSelf());
  at("StartCanvas/StartPanel/Card/PlayButton")->get<Button>()->click();
  EXPECT_TRUE(gm->isgameStarted);
  EXPECT_FALSE(gm->startPanel->activeSelf());
  EXPECT_TRUE(gm->gamePanel->activeSelf());
  // The panel is shown again by hand. If the second StartGame() did its work again it would hide
  // the panel, so a panel still showing proves the early exit.
  gm->startPanel->setActive(true);
  gm->StartGame();
  EXPECT_TRUE(gm->startPanel->activeSelf()) << "a second start changes nothing";

  EXPECT_TRUE(gm->Adbuttons->activeSelf());
  // The device state is changed directly and one frame is run: the ad buttons follow the network
  // while the store runs, not only at load.
  e->device.network = Reachability::None;
  run(1);
  EXPECT_FALSE(gm->Adbuttons->activeSelf());
  e->device.network = Reachability::Carrier;
  run(1);
  EXPECT_TRUE(gm->Adbuttons->activeSelf());

  // The mute button silences the music and the choice carries into the next visit.
  Image* mute = at("Canvas/GamePanel/MuteButton")->get<Image>();
  at("Canvas/GamePanel/MuteButton")->get<Button>()->click();
  // Muting is stored as the presence of the key, not as its value: unmuting removes it again, as
  // the later check expects.
  EXPECT_TRUE(e->prefs().hasKey(keys::Sound));
  EXPECT_EQ(mute->sprite, "icon/sound_off");
  EXPECT_TRUE(at("AudioManager/BackgroundMusic")->get<AudioSource>()->mute);
  load();
  EXPECT_EQ(at("Canvas/GamePanel/MuteButton")->get<Image>()->sprite, "icon/sound_off");
  EXPECT_TRUE(at("AudioManager/BackgroundMusic")->get<AudioSource>()->mute);
  // The manager from before the load went with its scene, and so did `mute`, which is why the
  // button is looked up by path again.
  gm = StoreGameManager::current();
  at("Canvas/GamePanel/MuteButton")->get<Button>()->click();
  EXPECT_FALSE(e->prefs().hasKey(keys::Sound));

  e->prefs().setInt("Selected", 3);
  e->input.queueKey("P");
  run(1);
  EXPECT_FALSE(e->prefs().hasKey("Selected"));
  // Hidden on purpose: a start panel that shows after the key press can then only come from the
  // newly loaded scene.
  gm->startPanel->setActive(false);
  e->input.queueKey("R");
  run(2);
  ASSERT_NE(StoreGameManager::current(), nullptr);
  // From here on the old pointer is only compared, not followed, since its scene has been
  // replaced.
  EXPECT_NE(StoreGameManager::current(), gm) << "reloaded";
  EXPECT_TRUE(StoreGameManager::current()->startPanel->activeSelf());

  StoreGameManager::current()->StartGame();
  at("Canvas/GamePanel/HomeButton")->get<Button>()->click();
  run(1);
  EXPECT_EQ(e->activeSceneIndex(), game::scenes::MainMenuIndex);
}

// The third case is set to reward the viewer but has no video to show, so it proves that the
// setting alone pays nothing. Starting from 30 coins shows that the reward is added: 30 + 120 =
// 150.
TEST_F(StoreStaff, VideoPaysOneHundredTwentyOnlyWhenTheRewardIsEarned) {
  struct Case {
    const char* name;
    ads::SdkConfig::Watch watch;
    bool fill;
    int paid;
  };
  const Case cases[] = {{"watched", ads::SdkConfig::Watch::Reward, true, 120},
                        {"closed early", ads::SdkConfig::Watch::Close, true, 0},
                        {"no video", ads::SdkConfig::Watch::Reward, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ads::SdkConfig cfg;
    cfg.watch = c.watch;
    cfg.fill = c.fill;
    launch(30, false, cfg);
    runFor(3);  // the service starts and loads a video
    at("StartCanvas/StartPanel/Card/PlayButton")->get<Button>()->click();
    at("Canvas/GamePanel/AdButtons/VideoCoins")->get<Button>()->click();
    runFor(10);
    EXPECT_EQ(money(), 30 + c.paid);
    // The save and the on-screen balance are checked apart, because a reward could reach one and
    // not the other.
    EXPECT_EQ(e->findOne<CoinsManager>()->collectedMoney(), 30 + c.paid) << "the balance shows it";
  }
}

// --- Tutorial ------------------------------------------------------------------------------------

TEST_F(StoreStaff, TutorialMarkersCountOnlyWhenTheirStepIsReallyDone) {
  // The four steps are checked in order, each first with its condition unmet and then met, while
  // the avatar stands on the marker.
  launch(0, false);
  Tutorial* t = Tutorial::current();
  TutorialMarkers* m = TutorialMarkers::current();
  ASSERT_TRUE(t && m);
  ASSERT_EQ(t->conversation.size(), 5u);
  ASSERT_EQ(m->colliders.size(), 4u);
  EXPECT_EQ(t->goodsKind, "Shoe");
  // One digit per prompt, 1 when it is on. Places 0 to 3 are the steps and place 4 is the walking
  // hint, so "10000" is the first step alone.
  auto prompts = [&] {
    std::string s;
    for (auto& p : t->conversation) s += p.get() && p->activeSelf() ? '1' : '0';
    return s;
  };
  // An x stands for a marker that is gone, 0 for one that is there but hidden, 1 for the one
  // showing. "x100" means the first is done and the second is waiting.
  auto markers = [&] {
    std::string s;
    for (auto& p : m->colliders) s += !p.get() ? 'x' : p->activeSelf() ? '1' : '0';
    return s;
  };
  // The spellings are data and must match the scene's tags letter for letter, "Taible" included.
  const std::string tags[] = {"Shoes", "Shoes put", "Taible", "Money"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m->colliders[i]->tag, tags[i]);
  EXPECT_EQ(prompts(), "00001") << "the walking hint alone";
  EXPECT_EQ(markers(), "1000");
  at("StartCanvas/StartPanel/Card/PlayButton")->get<Button>()->click();
  run(2);
  EXPECT_EQ(prompts(), "00001");

  // Walking over a later marker first does nothing: it is not there yet. Having walked, the
  // walking hint gives way to the first step.
  avatar()->setPosition(m->colliders[2]->position());
  run(5);
  EXPECT_EQ(prompts(), "10000");
  EXPECT_EQ(markers(), "1000");

  MoneyStack* deskMoney = e->findPath("BillingDesk/MoneyStack")->get<MoneyStack>();
  // Puts a note straight into the desk's list, which stands for a customer having paid without
  // waiting for one.
  auto note = [&] {
    GameObject* n = e->create("Note");
    deskMoney->money.push_back(n);
  };
  // Per marker: what is wrong when the avatar arrives (the marker must stay), and what does
  // the step while it stands there (the marker must count at once).
  struct Step {
    const char* tag;
    std::function<void()> wrong, doIt;
    const char* prompts;
    const char* markers;
  };
  // The two strings in a row are the state after its step. The step "Taible" leaves its note in
  // the list, so "Money" has to clear the list before its marker can be tried with nothing to
  // collect.
  const Step steps[] = {
      {"Shoes", [&] { pickUp("Pant"); }, [&] { pickUp("Shoe"); }, "01000", "x100"},
      {"Shoes put", [&] { pile()->collectedItem.clear(); pickUp("TShirt"); }, [&] { pickUp("Shoe"); pile()->RebuildPile(); },
       "00100", "xx10"},
      {"Taible", [] {}, [&] { note(); }, "00010", "xxx1"},
      {"Money", [&] { deskMoney->money.clear(); }, [&] { note(); }, "00000", "xxxx"},
  };
  // The state reached by the previous step. Arriving with the step undone must leave exactly this,
  // and it moves on only after a step has counted.
  std::string before = "10000", markersBefore = "1000";
  for (int i = 0; i < 4; ++i) {
    const Step& st = steps[i];
    SCOPED_TRACE(st.tag);
    // Every step begins with the avatar away and empty-handed, so goods or a position left from
    // the step before cannot complete it.
    park();
    pile()->collectedItem.clear();
    run(3);
    st.wrong();
    avatar()->setPosition(m->colliders[i]->position());
    run(20);
    EXPECT_EQ(prompts(), before) << "reached with the step not done";
    EXPECT_EQ(markers(), markersBefore);
    st.doIt();
    ASSERT_TRUE(runUntil([&] { return prompts() == st.prompts; }, 1)) << prompts();
    EXPECT_EQ(markers(), st.markers);
    before = st.prompts;
    markersBefore = st.markers;
  }
}

TEST_F(StoreStaff, ShoesStockedFromTheFarSideOfTheirShelfCountWithoutItsMarker) {
  launch(0, false);
  at("StartCanvas/StartPanel/Card/PlayButton")->get<Button>()->click();
  TutorialMarkers* m = TutorialMarkers::current();
  // A reference that becomes empty when its object is destroyed, so the wait below can ask whether
  // the marker is gone without touching a dead object.
  Ref<GameObject> shelfMarker = m->colliders[1];
  avatar()->setPosition(m->colliders[0]->position());
  pickUp("Shoe");
  run(5);
  ASSERT_TRUE(shelfMarker->activeSelf()) << "the shoe table's step is done";
  // The marker is on the aisle side; the avatar stocks from the side facing the tables.
  const Vec3 shelfAt = shelf("Shoe")->gameObject().position();
  park();
  run(2);
  pile()->RebuildPile();
  // A point 0.6 beyond the shelf's north face: half the depth takes it from the centre to the
  // face. With a depth of 1 that is 1.1 north of the centre.
  avatar()->setPosition({shelfAt.x, 0, shelfAt.z + st::kShelfSize.z * 0.5f + 0.6f});
  ASSERT_TRUE(runUntil([&] { return !shelfMarker; }, 1));
  EXPECT_TRUE(Tutorial::current()->conversation[2]->activeSelf());
  EXPECT_FALSE(Tutorial::current()->conversation[1]->activeSelf());
}

TEST_F(StoreStaff, FirstVisitTeachesTheLoopStepByStepWithTheJoystick) {
  launch(0, false);
  Tutorial* t = Tutorial::current();
  // Asks for real visibility, not the prompt's own switch, since a prompt can be switched on while
  // its parent is hidden behind the start panel.
  auto shown = [&](int i) { return t->conversation[i]->activeInHierarchy(); };
  auto count = [&] {
    int n = 0;
    for (int i = 0; i < 5; ++i) n += shown(i);
    return n;
  };
  EXPECT_TRUE(StoreGameManager::current()->startPanel->activeInHierarchy());
  EXPECT_FALSE(shown(0)) << "the prompts wait behind the start panel";
  at("StartCanvas/StartPanel/Card/PlayButton")->get<Button>()->click();
  run(1);
  EXPECT_TRUE(shown(4)) << "first: how to walk";
  EXPECT_EQ(count(), 1);
  CarryPile* pile = avatar()->get<CarryPile>();

  walk({{-8, 0, -8}});
  EXPECT_FALSE(shown(4)) << "the avatar has walked";
  EXPECT_TRUE(shown(0));
  EXPECT_EQ(count(), 1);
  // walk() heads straight for each point and does no path finding, so the corners of the route
  // have to be spelled out here.
  walk({{-8, 0, 5}, {-13, 0, 5}, {-13, 0, 7.5f}});
  ASSERT_TRUE(runUntil([&] { return shown(1); }, 2)) << "pick up shoes";
  EXPECT_EQ(count(), 1);
  run(30);
  EXPECT_FALSE(pile->collectedItem.empty());

  walk({{-13, 0, 5}, {-8, 0, 5}, {-8, 0, -4.6f}, {-12, 0, -4.6f}});
  ASSERT_TRUE(runUntil([&] { return shown(2); }, 2)) << "put them on the shelf";
  EXPECT_EQ(count(), 1);
  ASSERT_TRUE(runUntil([&] { return pile->collectedItem.empty(); }, 5));

  walk({{-8, 0, -4.6f}, {10, 0, -4}, {17.5f, 0, -4}, st::kCashierSpot});
  auto* desk = e->findPath("BillingDesk/MoneyStack")->get<MoneyStack>();
  EXPECT_TRUE(shown(2)) << "standing at the desk is not yet serving";
  // A long wait, because a customer has to choose a good, queue and be served before a note lands.
  // Until then the previous prompt must stay.
  ASSERT_TRUE(runUntil([&] { return shown(3); }, 180)) << "a customer pays at the desk";
  EXPECT_FALSE(desk->money.empty());
  EXPECT_EQ(count(), 1);
  run(60);
  walk({{16.8f, 0, -3.9f}});
  ASSERT_TRUE(runUntil([&] { return !shown(3); }, 2)) << "collect the money";
  run(60);
  EXPECT_GT(money(), 0);
  EXPECT_EQ(count(), 0);
}

TEST_F(StoreStaff, PromptsNeverCoverAWorldLabelAnywhereInTheStore) {
  launch(0);
  at("StartCanvas/StartPanel/Card/PlayButton")->get<Button>()->click();
  run(2);
  Tutorial* t = Tutorial::current();
  const Camera* cam = e->mainCamera();
  // Adds up the area of the prompt that lies over world labels. Rectangles are x, y, width,
  // height, so the overlap runs from the larger start to the smaller end: 0 to 100 against 80 to
  // 140 gives 20.
  auto covered = [&](GameObject* prompt) {
    const Vec4 r = prompt->get<RectTransform>()->screenRect(e->screenSize);
    float area = 0;
    for (Text* label : e->findAll<Text>()) {
      if (!label->worldSpace) continue;
      const Vec4 l = PromptPlacer::LabelRect(*label, *cam, e->screenSize);
      const float w = std::min(r.x + r.z, l.x + l.z) - std::max(r.x, l.x);
      const float h = std::min(r.y + r.w, l.y + l.w) - std::max(r.y, l.y);
      // Both sides must be positive. For two rectangles apart in both directions, two negative
      // numbers would multiply to a false positive area.
      if (w > 0 && h > 0) area += w * h;
    }
    return area;
  };
  // A step's prompt (top) and the walking hint (bottom), over a grid of the shop floor.
  for (int shown : {0, 4}) {
    SCOPED_TRACE(shown);
    int places = 0, moved = 0;
    // Ten values of x by eight of z, so 80 places for each prompt, and the limit below lets it
    // move in fewer than 40 of them.
    for (float x = -18; x <= 18; x += 4)
      for (float z = -13; z <= 8; z += 3) {
        avatar()->setPosition({x, 0, z});
        // Set again at every place, because moving the avatar makes the tutorial change prompts by
        // itself.
        for (int i = 0; i < 5; ++i) t->conversation[i]->setActive(i == shown);
        run(40);
        GameObject* p = t->conversation[shown].get();
        ++places;
        moved += p->get<RectTransform>()->anchoredPosition != (shown == 0 ? st::kPromptPlaces[0] : st::kWalkHintPlace).position;
        EXPECT_EQ(covered(p), 0.0f) << "avatar at " << x << ", " << z;
      }
    // Without this the test would also pass in a store where no label ever gets in the way, and
    // would prove nothing about moving aside.
    EXPECT_GT(moved, 0) << "somewhere a label stands where the prompt would";
    EXPECT_LT(moved, places / 2) << "the prompt keeps its place unless a label is there";
  }
}

// --- Windows on pads ----------------------------------------------------------------------------

TEST_F(StoreStaff, PadWindowsCloseWithTheirButtonAndADragOutsideTheCardStillWalks) {
  launch(0);
  at("StartCanvas/StartPanel/Card/PlayButton")->get<Button>()->click();
  run(2);
  auto* joystick = at("Canvas/Joystick")->get<Joystick>();
  auto centre = [&](GameObject* o) {
    const Vec4 r = o->get<RectTransform>()->screenRect(e->screenSize);
    return Vec2{r.x + r.z * 0.5f, r.y + r.w * 0.5f};
  };
  // A press at `from` dragged 80 px down, held for half a second; returns how far the avatar went.
  auto drag = [&](Vec2 from) {
    // The distance is measured on the floor only. Press and move are a frame apart, so the
    // joystick has its origin before it gets a direction.
    const Vec3 before = avatar()->position();
    e->input.queuePointer(Input::PointerAction::Down, from.x, from.y);
    run(1);
    e->input.queuePointer(Input::PointerAction::Move, from.x, from.y - 80);
    run(30);
    e->input.queuePointer(Input::PointerAction::Up, from.x, from.y - 80);
    run(2);
    const Vec3 d = avatar()->position() - before;
    return std::sqrt(d.x * d.x + d.z * d.z);
  };
  struct Pad {
    const char* pad;
    const char* window;
  };
  for (const Pad& p : {Pad{"PlayerUpgrade", "Canvas/UpgradeWindow"}, Pad{"HelperStation 1", "Canvas/StaffWindow 1"}}) {
    SCOPED_TRACE(p.pad);
    GameObject* pad = at(p.pad);
    GameObject* win = at(p.window);
    avatar()->setPosition(pad->position());
    run(3);
    ASSERT_TRUE(win->activeInHierarchy()) << "standing on the pad opens it";
    // The card takes a press on it (between the title and the buttons) ...
    const Vec4 card = win->get<RectTransform>()->screenRect(e->screenSize);
    // Starts 30 px in from the left and 20 px under the top edge. Screen y grows upwards, so y
    // plus height is the top.
    EXPECT_LT(drag({card.x + 30, card.y + card.w - 20}), 0.01f);
    EXPECT_EQ(joystick->direction, Vec2{});
    EXPECT_TRUE(win->activeInHierarchy());
    // ... its close button shuts it while the avatar still stands there ...
    const Vec2 close = centre(win->findChild("CloseButton"));
    e->input.queuePointer(Input::PointerAction::Down, close.x, close.y);
    run(1);
    e->input.queuePointer(Input::PointerAction::Up, close.x, close.y);
    run(2);
    EXPECT_FALSE(win->activeInHierarchy());
    EXPECT_LT(distance(avatar()->position(), pad->position()), 0.01f);
    // ... and a drag anywhere off the card walks, with the window open as well.
    avatar()->setPosition(st::kAvatarStart);
    // The close button shut the window while the avatar stood on the pad, so the avatar has to
    // leave and step on again for it to open.
    run(2);
    avatar()->setPosition(pad->position());
    run(3);
    ASSERT_TRUE(win->activeInHierarchy());
    EXPECT_GT(drag({card.x + card.z * 0.5f, card.y - 60}), 1.0f) << "a drag below the card";
    EXPECT_FALSE(win->activeInHierarchy()) << "walked off the pad";
  }
}

// --- Skin shop ----------------------------------------------------------------------------------

TEST_F(StoreStaff, SkinIsRefusedOneCoinShortThenBoughtAtItsPriceAndSelectableAfterAReload) {
  const int price = st::kSkins[2].price;
  launch(price - 1, false);
  SkinShop* shop = e->findOne<SkinShop>();
  ASSERT_NE(shop, nullptr);
  GameObject* entry = shop->buttons[2].get();
  // The price label is found by its place, as the entry's third child, so reordering the entry's
  // children breaks this line.
  EXPECT_EQ(entry->child(2)->getInChildren<Text>(true)->text, std::to_string(price));
  // Skin 0 is free, owned and chosen from the start.
  EXPECT_FALSE(shop->buyButtons[0].get());
  // The chosen skin is the one whose select button is hidden; an owned skin has no buy button
  // left.
  EXPECT_FALSE(shop->selectButtons[0]->activeSelf());

  StoreGameManager::current()->StartGame();
  at("Canvas/GamePanel/ShopButton")->get<Button>()->click();
  Animator* toast = shop->toast.get();
  shop->buyButtons[2]->get<Button>()->click();
  run(2);
  EXPECT_EQ(toast->state, "Toast");
  EXPECT_TRUE(toast->gameObject().findChild("Message")->activeSelf());
  EXPECT_EQ(money(), price - 1) << "no coins taken";
  EXPECT_FALSE(e->prefs().hasKey("2"));
  runFor(st::kToastSeconds + 0.1);
  EXPECT_FALSE(toast->gameObject().findChild("Message")->activeSelf());

  // Exactly the price: together with the refusal at price - 1, this pins the boundary, and the
  // balance must end at 0.
  e->prefs().setInt(keys::Money, price);
  run(1);
  shop->buyButtons[2]->get<Button>()->click();
  run(1);
  EXPECT_EQ(money(), 0);
  EXPECT_EQ(e->prefs().getString("2"), "Purchased");
  EXPECT_FALSE(shop->buyButtons[2].get());
  EXPECT_EQ(e->prefs().getInt("Selected", 0), 0) << "buying does not select";

  shop->selectButtons[2]->get<Button>()->click();
  EXPECT_EQ(e->prefs().getInt("Selected", 0), 2);
  // The click stores the choice at once, but the buttons are refreshed in turn over the following
  // frames. One frame short of a full round the old picture still stands; two more frames finish
  // it, so these counts are exact.
  run(static_cast<int>(st::kSkins.size()) - 1);
  EXPECT_TRUE(shop->selectButtons[2]->activeSelf()) << "one select button a frame";
  run(2);
  EXPECT_FALSE(shop->selectButtons[2]->activeSelf());
  EXPECT_TRUE(shop->selectButtons[0]->activeSelf());
  // A second key beside "Selected", with -1 as the default so that a missing key cannot pass for a
  // skin.
  EXPECT_EQ(e->prefs().getInt("Skin", -1), 2);

  load();
  shop = e->findOne<SkinShop>();
  run(1);
  EXPECT_FALSE(shop->buyButtons[2].get()) << "still owned";
  EXPECT_TRUE(shop->buyButtons[1].get());
  EXPECT_FALSE(shop->selectButtons[2]->activeSelf()) << "still chosen";
  EXPECT_TRUE(shop->selectButtons[0]->activeSelf());
  // Compares the material objects themselves, so an equal-looking copy would not pass.
  EXPECT_EQ(avatar()->findChild("Body")->get<MeshRenderer>()->sharedMaterial.get(), shop->playerMaterials[2].get())
      << "the avatar wears it";
}

// --- Ten minutes with two helpers -----------------------------------------------------------------

TEST_F(StoreStaff, TwoHelpersKeepTheShelvesStockedForTenMinutesWhileTheAvatarServes) {
  // Both stations hired in an earlier visit: the helpers come back by themselves, and nothing
  // but the avatar standing at the desk happens for ten minutes.
  e = std::make_unique<Engine>();
  // Built by hand because the hired keys must be in the save before the store loads, and launch()
  // loads it before returning. Kept log entries are needed for the error check at the end.
  e->log.keep = true;
  e->log.toStderr = false;
  for (int n : {1, 3, 4, 5, 6}) e->prefs().setString(keys::numbered(n, keys::Unlocked), "True");
  // The value is empty on purpose: a station counts as hired when its key is present.
  for (const auto& station : st::kHelperStationLayouts) e->prefs().setString(keys::numbered(station.srNo, keys::Helper), "");
  ASSERT_TRUE(e->loadSceneNow(velto::game::scenes::StoreName));
  avatar()->setPosition(st::kCashierSpot);
  int served = 0;  // the till rings once per customer served
  e->addEventListener([&](const Json& ev) {
    if (ev["event"] == "sound" && ev["name"] == st::kTillClip) ++served;
  });
  std::vector<Shelf*> shelves;
  // Only open shelves are watched, and the count below then requires that every shelf of the
  // layout is open.
  for (Shelf* f : e->findAll<Shelf>())
    if (f->gameObject().activeInHierarchy()) shelves.push_back(f);
  ASSERT_EQ(shelves.size(), st::kShelves.size());
  for (int minute = 0; minute < 10; ++minute) {
    SCOPED_TRACE("minute " + std::to_string(minute + 1));
    const int before = served;
    // Each shelf is sampled once a second, so a minute gives 60 samples, and at least 30 of them
    // must find goods on it.
    std::vector<int> stockedSeconds(shelves.size(), 0);
    for (int s = 0; s < 60; ++s) {
      runFor(1);
      for (size_t i = 0; i < shelves.size(); ++i) stockedSeconds[i] += !shelves[i]->collectedItems.empty();
    }
    EXPECT_GT(served, before) << "customers keep being served";
    // Skips only the stock check: customers must be served in the first two minutes as well.
    if (minute < 2) continue;  // the helpers' first rounds fill seven empty shelves
    for (size_t i = 0; i < shelves.size(); ++i)
      EXPECT_GE(stockedSeconds[i], 30) << shelves[i]->shelfFoodName << " was empty most of the minute";
  }
  EXPECT_EQ(e->findAll<Helper>().size(), 2u);
  for (const LogEntry& l : e->log.entries) EXPECT_NE(l.level, LogLevel::Error) << l.text;
}
