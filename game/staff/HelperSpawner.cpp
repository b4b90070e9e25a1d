/*
 * Sells a helper and its upgrades and keeps the window, the running helper and the saved values in
 * step. onEnable loads the prices, then sets the buttons; each Buy method opens a purchase, tries
 * to spend, and on success writes the new state to prefs and refreshes the buttons. The values to
 * upgrade come from the running helper once it has started, otherwise from prefs with the template
 * as default. BuyCapacity and BuySpeed therefore write through the helper or straight to prefs,
 * and both routes end under the same keys.
 */
#include "game/staff/HelperSpawner.h"

#include "engine/animation.h"
#include "engine/class_builder.h"
#include "engine/navigation.h"
#include "engine/prefs.h"
#include "engine/widgets.h"
#include "game/shell/AudioManager.h"
#include "game/shell/GameFacts.h"
#include "game/shell/Wallet.h"
#include "game/staff/Helper.h"
#include "game/shell/CoinsManager.h"
#include "game/goods/CarryPile.h"

namespace velto::game {

namespace {
// Switches the parent, since the price text sits beside the button and would stay visible if only
// the button were hidden.
void showParent(const Ref<Button>& b, bool shown) {
  if (Button* btn = b.get())
    if (GameObject* p = btn->gameObject().parent()) p->setActive(shown);
}
void setClickable(const Ref<Button>& b, bool clickable) {
  if (Button* btn = b.get()) btn->interactable = clickable;
}
void setShown(const Ref<GameObject>& o, bool shown) {
  if (GameObject* g = o.get()) g->setActive(shown);
}
void showNumber(const Ref<Text>& t, int v) {
  if (Text* label = t.get()) label->text = std::to_string(v);
}
void playUpgrade() {
  if (auto* audio = AudioManager::current()) audio->Play("Upgrade");
}
}  // namespace

// The station number is part of the key, so two stations sharing one srNo would also share hire
// and upgrades.
bool HelperSpawner::hasKey(const std::string& word) const {
  return engine().prefs().hasKey(keys::numbered(srNo, word));
}

Helper* HelperSpawner::startedHelper() const {
  Helper* h = helper.get();
  // Before onStart the helper still has the template's values, and raising those would save a
  // total that ignores earlier upgrades.
  return h && h->started() ? h : nullptr;
}

int HelperSpawner::currentCapacity() const {
  if (Helper* h = startedHelper())
    if (CarryPile* pile = h->carryPile.get()) return pile->maxItemPlayerCarry;
  // The template's limit applies only while nothing is saved: with 3 on the template and 5 saved,
  // the result is 5.
  int fallback = 0;
  if (GameObject* t = helperPrefab.get())
    if (auto* pile = t->get<CarryPile>()) fallback = pile->maxItemPlayerCarry;
  return engine().prefs().getInt(keys::numbered(srNo, keys::CapacityVal), fallback);
}

float HelperSpawner::currentSpeed() const {
  if (Helper* h = startedHelper())
    if (NavAgent* a = h->agent.get()) return a->speed;
  float fallback = 0;
  if (GameObject* t = helperPrefab.get())
    if (auto* a = t->get<NavAgent>()) fallback = a->speed;
  return engine().prefs().getFloat(keys::numbered(srNo, keys::SpeedVal), fallback);
}

void HelperSpawner::onEnable() {
  coinsManager = engine().findOne<CoinsManager>();
  // Prices come first because CheckButtonsActive compares them with the balance; in the other
  // order a first showing would test against prices of 0.
  UpdateBuyAmountsText();
  CheckButtonsActive();
}

void HelperSpawner::UpdateBuyAmountsText() {
  if (hasKey(keys::CapacityFull)) {
    setShown(capacityFullText, true);
    if (Button* b = helperCapacityBtn.get()) b->gameObject().setActive(false);
  }
  if (hasKey(keys::SpeedFull)) {
    setShown(speedFullText, true);
    if (Button* b = helperSpeedBtn.get()) b->gameObject().setActive(false);
  }
  // Not saved, unlike the two upgrade prices: a station hires only once.
  helperBuyValue = moneyIncreaseVal;
  showNumber(helperBuyValText, helperBuyValue);
  Prefs& prefs = engine().prefs();
  // With the default step of 100 the first upgrade costs 100, and after two purchases the saved
  // price reads 300.
  capacityBuyVal = prefs.getInt(keys::numbered(srNo, keys::CapacityBuyVal), moneyIncreaseVal);
  showNumber(capacityBuyValText, capacityBuyVal);
  speedBuyValue = prefs.getInt(keys::numbered(srNo, keys::SpeedBuyVal), moneyIncreaseVal);
  showNumber(speedBuyValText, speedBuyValue);
}

void HelperSpawner::CheckButtonsActive() {
  const int money = Wallet(engine().prefs()).balance();
  if (hasKey(keys::Helper)) {
    showParent(helperBuybtn, false);
  } else {
    setClickable(helperBuybtn, helperBuyValue <= money);
    showParent(helperCapacityBtn, false);
    showParent(helperSpeedBtn, false);
  }
  // The full key is tested along with the price, so a refresh cannot make a finished series
  // clickable again.
  setClickable(helperCapacityBtn, capacityBuyVal <= money && !hasKey(keys::CapacityFull));
  setClickable(helperSpeedBtn, speedBuyValue <= money && !hasKey(keys::SpeedFull));
}

void HelperSpawner::BuyHelper() {
  Engine& e = engine();
  // The coins and everything the purchase saves are one commit; a press the balance no
  // longer covers (it fell since the buttons were refreshed) buys nothing.
  Wallet wallet(e.prefs());
  auto purchase = wallet.purchase();
  // Spending is tried before anything else changes, so a refusal leaves only the buttons
  // refreshed.
  if (!wallet.trySpend(helperBuyValue)) return CheckButtonsActive();
  playUpgrade();
  GameObject* point = helperSpawnPoint.get();
  if (GameObject* t = helperPrefab.get(); t && point) {
    GameObject* h = e.instantiate(*t, point->position(), point->rotation());
    if (Helper* hired = h->get<Helper>()) {
      helper = hired;
      hired->helperSpawner = this;
    }
  }
  if (point)
    if (auto* burst = point->getInChildren<ParticleSystem>(true)) {
      burst->gameObject().setActive(true);
      burst->play();
    }
  // Written before CheckButtonsActive, which reads it to hide the hiring button.
  e.prefs().setString(keys::numbered(srNo, keys::Helper), "");
  CheckButtonsActive();
  showParent(helperBuybtn, false);
  // CheckButtonsActive hides these two before the hire but never shows them, so it has to happen
  // here.
  showParent(helperCapacityBtn, true);
  showParent(helperSpeedBtn, true);
}

// Until the helper has had its first frame (the first 8 s of a later visit) an upgrade goes
// into the saved value, which the helper reads when it appears: nothing bought is lost.
void HelperSpawner::BuyCapacity() {
  Engine& e = engine();
  // One commit, refused as in BuyHelper.
  Wallet wallet(e.prefs());
  auto purchase = wallet.purchase();
  if (!wallet.trySpend(capacityBuyVal)) return CheckButtonsActive();
  playUpgrade();
  capacityBuyVal += moneyIncreaseVal;
  e.prefs().setInt(keys::numbered(srNo, keys::CapacityBuyVal), capacityBuyVal);
  UpdateBuyAmountsText();
  // Read before the increase, so the test sees the old limit: with a step of 1, buying at 5 gives
  // 6 and leaves the button, buying at 6 gives 7 and ends the series.
  const int limit = currentCapacity();
  // At the top or beyond: a step that jumps over the top still ends the series.
  if (limit >= kCapacityTop) {
    setShown(capacityFullText, true);
    setClickable(helperCapacityBtn, false);
    e.prefs().setString(keys::numbered(srNo, keys::CapacityFull), "True");
  }
  if (Helper* h = startedHelper())
    h->IncreaseCapacity(increaseCapacityVal);
  else
    e.prefs().setInt(keys::numbered(srNo, keys::CapacityVal), limit + increaseCapacityVal);
  CheckButtonsActive();
}

void HelperSpawner::BuySpeed() {
  Engine& e = engine();
  // One commit, refused as in BuyHelper.
  Wallet wallet(e.prefs());
  auto purchase = wallet.purchase();
  if (!wallet.trySpend(speedBuyValue)) return CheckButtonsActive();
  playUpgrade();
  speedBuyValue += moneyIncreaseVal;
  e.prefs().setInt(keys::numbered(srNo, keys::SpeedBuyVal), speedBuyValue);
  UpdateBuyAmountsText();
  // The same test on the old speed, where a step can jump over the top: from 3.5 the purchases
  // give 4.5, 5.5 and 6.5, and the third, made at 5.5, is the last.
  const float speed = currentSpeed();
  if (speed >= kSpeedTop) {
    setShown(speedFullText, true);
    setClickable(helperSpeedBtn, false);
    e.prefs().setString(keys::numbered(srNo, keys::SpeedFull), "True");
  }
  if (Helper* h = startedHelper())
    h->IncreaseSpeed(increaseSpeedVal);
  else
    e.prefs().setFloat(keys::numbered(srNo, keys::SpeedVal), speed + static_cast<float>(increaseSpeedVal));
  CheckButtonsActive();
}

void HelperSpawner::reflect(ClassBuilder<HelperSpawner>& c) {
  c.field("helperCapacityBtn", &HelperSpawner::helperCapacityBtn)
      .field("helperBuybtn", &HelperSpawner::helperBuybtn)
      .field("helperSpeedBtn", &HelperSpawner::helperSpeedBtn)
      .field("capacityBuyValText", &HelperSpawner::capacityBuyValText)
      .field("speedBuyValText", &HelperSpawner::speedBuyValText)
      .field("helperBuyValText", &HelperSpawner::helperBuyValText)
      .field("moneyIncreaseVal", &HelperSpawner::moneyIncreaseVal)
      .field("increaseCapacityVal", &HelperSpawner::increaseCapacityVal)
      .field("increaseSpeedVal", &HelperSpawner::increaseSpeedVal)
      .field("capacityBuyVal", &HelperSpawner::capacityBuyVal)
      .field("speedBuyValue", &HelperSpawner::speedBuyValue)
      .field("helperBuyValue", &HelperSpawner::helperBuyValue)
      .field("coinsManager", &HelperSpawner::coinsManager)
      .field("capacityFullText", &HelperSpawner::capacityFullText)
      .field("speedFullText", &HelperSpawner::speedFullText)
      .field("helper", &HelperSpawner::helper)
      .field("helperPrefab", &HelperSpawner::helperPrefab)
      .field("helperSpawnPoint", &HelperSpawner::helperSpawnPoint)
      .field("srNo", &HelperSpawner::srNo)
      .op("BuyHelper", &HelperSpawner::BuyHelper)
      .op("BuyCapacity", &HelperSpawner::BuyCapacity)
      .op("BuySpeed", &HelperSpawner::BuySpeed)
      .op("UpdateBuyAmountsText", &HelperSpawner::UpdateBuyAmountsText)
      .op("CheckButtonsActive", &HelperSpawner::CheckButtonsActive);
}

}  // namespace velto::game
