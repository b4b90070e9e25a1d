#include "game/store/Player.h"

#include "engine/class_builder.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/widgets.h"
#include "game/shell/AudioManager.h"
#include "game/shell/GameFacts.h"
#include "game/shell/TutorialMarkers.h"
#include "game/shell/Tutorial.h"
#include "game/shell/Wallet.h"
#include "game/staff/BillingDesk.h"
#include "game/staff/HelperStationPoint.h"
#include "game/store/BuyPoint.h"
#include "game/shell/CoinsManager.h"
#include "game/goods/Shelf.h"
#include "game/goods/Item.h"
#include "game/goods/MoneyStack.h"
#include "game/goods/CarryPile.h"
#include "game/store/PlayerUpgrade.h"
#include "game/store/StoreSceneLoader.h"

namespace velto::game {

void Player::onStart() {
  Engine& e = engine();
  Prefs& prefs = e.prefs();
  const std::string& scene = e.activeSceneName();
  if (CarryPile* pile = carryPile.get())
    pile->maxItemPlayerCarry = prefs.getInt(keys::ofScene(scene, keys::PlayerCapacity), pile->maxItemPlayerCarry);
  playerCapacityBuyAmount = prefs.getInt(keys::ofScene(scene, keys::PlayerCapacityBuyAmount), playerCapacityBuyAmount);
  if (Text* t = playerCapaciyText.get()) t->text = std::to_string(playerCapacityBuyAmount);
  CheckUpgradeButtonsActive();
  coinsManager = e.findOne<CoinsManager>();
}

void Player::CheckUpgradeButtonsActive() {
  CarryPile* pile = carryPile.get();
  if (!pile || pile->maxItemPlayerCarry != kTopCarryLimit) return;
  if (GameObject* b = buyCapacityBtn.get()) b->setActive(false);
  if (GameObject* f = capacityFull.get()) f->setActive(true);
}

void Player::IncreasePlayerCapacity() {
  CarryPile* pile = carryPile.get();
  if (!pile) return;
  // At the top the button is gone; a call by name must not raise the limit past it either.
  if (pile->maxItemPlayerCarry >= kTopCarryLimit) return;
  Engine& e = engine();
  Wallet wallet(e.prefs());
  // The price, the raised limit and the next price are saved together or not at all.
  auto purchase = wallet.purchase();
  if (!wallet.trySpend(playerCapacityBuyAmount)) return;
  if (auto* audio = AudioManager::current()) audio->Play("Upgrade");
  const std::string& scene = e.activeSceneName();
  pile->maxItemPlayerCarry += 1;
  e.prefs().setInt(keys::ofScene(scene, keys::PlayerCapacity), pile->maxItemPlayerCarry);
  playerCapacityBuyAmount += kUpgradePriceStep;
  e.prefs().setInt(keys::ofScene(scene, keys::PlayerCapacityBuyAmount), playerCapacityBuyAmount);
  if (Text* t = playerCapaciyText.get()) t->text = std::to_string(playerCapacityBuyAmount);
  CheckUpgradeButtonsActive();
}

namespace {
void showEntry(const std::vector<Ref<GameObject>>& list, size_t i, bool shown) {
  if (i < list.size())
    if (GameObject* o = list[i].get()) o->setActive(shown);
}

/// A tutorial marker: hides prompt `hide` (and `hide2`), shows prompt and marker `next`.
void tutorialStep(size_t hide, long hide2, long next) {
  if (Tutorial* t = Tutorial::current()) {
    showEntry(t->conversation, hide, false);
    if (hide2 >= 0) showEntry(t->conversation, static_cast<size_t>(hide2), false);
    if (next >= 0) showEntry(t->conversation, static_cast<size_t>(next), true);
  }
  if (next >= 0)
    if (TutorialMarkers* m = TutorialMarkers::current()) showEntry(m->colliders, static_cast<size_t>(next), true);
}
}  // namespace

bool Player::TutorialStepDone(const std::string& tag) const {
  const Tutorial* t = Tutorial::current();
  const std::string kind = t ? t->goodsKind : std::string();
  if (tag == tags::Shoes) {
    const CarryPile* pile = carryPile.get();
    if (!pile) return false;
    for (const Ref<Item>& ref : pile->collectedItem)
      if (const Item* good = ref.get(); good && (kind.empty() || good->itemName == kind)) return true;
    return false;
  }
  if (tag == tags::ShoesPut) return tutorialGoodsStocked > 0;
  if (tag == tags::Taible) {
    // A served customer pays onto the desk's stack.
    const BillingDesk* desk = engine().findOne<BillingDesk>();
    const MoneyStack* stack = desk ? desk->moneyStack.get() : nullptr;
    return stack && stack->NoteCount() > 0;
  }
  if (tag == tags::MoneyMarker) return notesCollected > notesBeforeMoneyStep;
  return false;
}

// A marker counts only once its step is really done, so it is tested on entry and again at
// every physics step the avatar stays on it.
void Player::TutorialMarker(GameObject& o) {
  if (o.pendingDestroy() || !o.activeInHierarchy()) return;
  const bool marker = o.tag == tags::Shoes || o.tag == tags::ShoesPut || o.tag == tags::Taible ||
                      o.tag == tags::MoneyMarker;
  if (!marker || !TutorialStepDone(o.tag)) return;
  if (o.tag == tags::Shoes) tutorialStep(0, -1, 1);
  if (o.tag == tags::ShoesPut) tutorialStep(1, -1, 2);
  if (o.tag == tags::Taible) {
    tutorialStep(2, -1, 3);
    notesBeforeMoneyStep = notesCollected;
  }
  if (o.tag == tags::MoneyMarker) tutorialStep(3, 4, -1);
  o.setActive(false);
  engine().destroy(&o);
}

// Every row is tested against the same collider, in this order.
void Player::onTriggerEnter(Collider& other) {
  GameObject& o = other.gameObject();
  TutorialMarker(o);
  if (o.tag == tags::BuyPoint)
    if (BuyPoint* p = o.get<BuyPoint>()) p->StartSpend();
  if (o.tag == tags::HelperSpawner)
    if (auto* h = o.get<HelperStationPoint>()) h->OpenWindow();
  if (o.tag == tags::PlayerUpgrade)
    if (PlayerUpgrade* u = o.get<PlayerUpgrade>()) u->OpenWindow();
  if (StoreSceneLoader* loader = o.get<StoreSceneLoader>()) loader->LoadScene();
}

void Player::onTriggerExit(Collider& other) {
  GameObject& o = other.gameObject();
  if (o.tag == tags::BuyPoint)
    if (BuyPoint* p = o.get<BuyPoint>()) p->StopSpend();
  if (o.tag == tags::HelperSpawner)
    if (auto* h = o.get<HelperStationPoint>()) h->CloseWindow();
  if (o.tag == tags::PlayerUpgrade)
    if (PlayerUpgrade* u = o.get<PlayerUpgrade>()) u->CloseWindow();
}

// Called once per physics step for each collider overlapping the avatar.
void Player::onTriggerStay(Collider& other) {
  StockShelf(other);
  CollectMoney(other);
  TutorialMarker(other.gameObject());
}

void Player::StockShelf(Collider& other) {
  // Any object with a shelf record is a shelf here, tagged or not.
  Shelf* shelf = other.gameObject().get<Shelf>();
  CarryPile* pile = carryPile.get();
  if (!shelf || !pile) return;
  // The matching good nearest the top goes, one per step.
  Item* good = shelf->NextGoodFrom(*pile);
  if (!good) return;

  removedAnyFood = true;
  if (const Tutorial* t = Tutorial::current(); t && good->itemName == t->goodsKind) ++tutorialGoodsStocked;
  if (auto* audio = AudioManager::current()) audio->Play("ItemPlace");
  shelf->Stock(*good, *pile);  // one good per step

  if (removedAnyFood) {
    pile->RebuildPile();
    removedAnyFood = false;
  }
  // Stocked from the far side of the shelf, away from its marker: the step is done all the same.
  if (TutorialMarkers* m = TutorialMarkers::current())
    for (Ref<GameObject>& ref : m->colliders)
      if (GameObject* marker = ref.get(); marker && marker->tag == tags::ShoesPut) TutorialMarker(*marker);
}

void Player::CollectMoney(Collider& other) {
  GameObject& o = other.gameObject();
  if (o.tag != tags::MoneyStackCollider) return;
  MoneyStack* stack = o.get<MoneyStack>();
  if (!stack) return;
  Ref<CoinsManager> label = coinsManager;
  int inFlight = 0;
  const int credited = stack->Collect(
      gameObject().position(), [label](int coins) { if (CoinsManager* l = label.get()) l->ShowArrived(coins); }, inFlight);
  if (CoinsManager* l = coinsManager.get()) {
    if (inFlight) l->AddCollected(inFlight);
    else l->ShowAndSave();
  }
  notesCollected += credited / MoneyStack::kNoteValue;
}

void Player::reflect(ClassBuilder<Player>& c) {
  c.field("coinsManager", &Player::coinsManager)
      .field("removedAnyFood", &Player::removedAnyFood)
      .field("_PlayerManager", &Player::carryPile)
      .field("playerCapacityBuyAmount", &Player::playerCapacityBuyAmount)
      .field("playerCapaciyText", &Player::playerCapaciyText)
      .field("capacityFull", &Player::capacityFull)
      .field("buyCapacityBtn", &Player::buyCapacityBtn)
      .field("tutorialGoodsStocked", &Player::tutorialGoodsStocked)
      .field("notesCollected", &Player::notesCollected)
      .op("IncreasePlayerCapacity", &Player::IncreasePlayerCapacity)
      .op("CheckUpgradeButtonsActive", &Player::CheckUpgradeButtonsActive);
}

}  // namespace velto::game
