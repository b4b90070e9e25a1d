#include "game/store/Player.h"

#include "game/shell/AudioManager.h"
#include "game/shell/GameFacts.h"
#include "game/shell/Mycolliders.h"
#include "game/shell/Toutorial.h"
#include "game/staff/HelperBuy_UpgradePoint.h"
#include "game/store/BuyPoint.h"
#include "game/store/CoinsManager.h"
#include "game/store/FoodPlaceManager.h"
#include "game/store/Item.h"
#include "game/store/MoneyStackManager.h"
#include "game/store/PlayerManager.h"
#include "game/store/PlayerUpgrade.h"
#include "game/store/StoreSceneLoader.h"

namespace velto::game {

namespace {
constexpr float kNotePower = 4;
constexpr float kNoteTime = 0.4f;
}  // namespace

void Player::onStart() {
  Engine& e = engine();
  Prefs& prefs = e.prefs();
  const std::string& scene = e.activeSceneName();
  if (PlayerManager* pile = _PlayerManager.get())
    pile->maxItemPlayerCarry = prefs.getInt(keys::ofScene(scene, keys::PlayerCapacity), pile->maxItemPlayerCarry);
  playerCapacityBuyAmount = prefs.getInt(keys::ofScene(scene, keys::PlayerCapacityBuyAmount), playerCapacityBuyAmount);
  if (Text* t = playerCapaciyText.get()) t->text = std::to_string(playerCapacityBuyAmount);
  CheckUpgradeButtonsActive();
  coinsManager = e.findOne<CoinsManager>();
}

void Player::CheckUpgradeButtonsActive() {
  PlayerManager* pile = _PlayerManager.get();
  if (!pile || pile->maxItemPlayerCarry != kTopCarryLimit) return;
  if (GameObject* b = buyCapacityBtn.get()) b->setActive(false);
  if (GameObject* f = capacityFull.get()) f->setActive(true);
}

void Player::IncreasePlayerCapacity() {
  CoinsManager* coins = coinsManager.get();
  PlayerManager* pile = _PlayerManager.get();
  if (!coins || !pile || coins->collectedMoney < playerCapacityBuyAmount) return;
  // At the top the button is gone; a call by name must not raise the limit past it either.
  if (pile->maxItemPlayerCarry >= kTopCarryLimit) return;
  Engine& e = engine();
  if (auto* audio = AudioManager::Instance.get()) audio->Play("Upgrade");
  coins->LessMoneyinBulk(playerCapacityBuyAmount);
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
  if (Toutorial* t = Toutorial::ins.get()) {
    showEntry(t->conversation, hide, false);
    if (hide2 >= 0) showEntry(t->conversation, static_cast<size_t>(hide2), false);
    if (next >= 0) showEntry(t->conversation, static_cast<size_t>(next), true);
  }
  if (next >= 0)
    if (Mycolliders* m = Mycolliders::ins.get()) showEntry(m->colliders, static_cast<size_t>(next), true);
}
}  // namespace

// Every row is tested against the same collider, in this order.
void Player::onTriggerEnter(Collider& other) {
  GameObject& o = other.gameObject();
  Engine& e = engine();
  if (o.tag == tags::Shoes) {
    tutorialStep(0, -1, 1);
    e.destroy(&o);
  }
  if (o.tag == tags::ShoesPut) {
    tutorialStep(1, -1, 2);
    e.destroy(&o);
  }
  if (o.tag == tags::Taible) {
    tutorialStep(2, -1, 3);
    e.destroy(&o);
  }
  if (o.tag == tags::MoneyMarker) {
    tutorialStep(3, 4, -1);
    e.destroy(&o);
  }
  if (o.tag == tags::BuyPoint)
    if (BuyPoint* p = o.get<BuyPoint>()) p->StartSpend();
  if (o.tag == tags::HelperSpawner)
    if (auto* h = o.get<HelperBuy_UpgradePoint>()) h->OpenWindow();
  if (o.tag == tags::PlayerUpgrade)
    if (PlayerUpgrade* u = o.get<PlayerUpgrade>()) u->OpenWindow();
  if (StoreSceneLoader* loader = o.get<StoreSceneLoader>()) loader->LoadScene();
}

void Player::onTriggerExit(Collider& other) {
  GameObject& o = other.gameObject();
  if (o.tag == tags::BuyPoint)
    if (BuyPoint* p = o.get<BuyPoint>()) p->StopSpend();
  if (o.tag == tags::HelperSpawner)
    if (auto* h = o.get<HelperBuy_UpgradePoint>()) h->CloseWindow();
  if (o.tag == tags::PlayerUpgrade)
    if (PlayerUpgrade* u = o.get<PlayerUpgrade>()) u->CloseWindow();
}

// Called once per physics step for each collider overlapping the avatar.
void Player::onTriggerStay(Collider& other) {
  StockShelf(other);
  CollectMoney(other);
}

void Player::StockShelf(Collider& other) {
  // Any object with a shelf record is a shelf here, tagged or not.
  FoodPlaceManager* shelf = other.gameObject().get<FoodPlaceManager>();
  PlayerManager* pile = _PlayerManager.get();
  if (!shelf || !pile) return;
  // The matching good nearest the top goes, one per step.
  Item* good = shelf->NextGoodFrom(*pile);
  if (!good) return;

  removedAnyFood = true;
  if (auto* audio = AudioManager::Instance.get()) audio->Play("ItemPlace");
  shelf->Stock(*good, *pile);  // one good per step

  if (removedAnyFood) {
    pile->RebuildPile();
    removedAnyFood = false;
  }
}

void Player::CollectMoney(Collider& other) {
  GameObject& o = other.gameObject();
  if (o.tag != tags::MoneyStackCollider) return;
  MoneyStackManager* stack = o.get<MoneyStackManager>();
  if (!stack || stack->money.empty()) return;

  Engine& e = engine();
  const Vec3 here = gameObject().position();
  Ref<CoinsManager> coins = coinsManager;
  for (Ref<GameObject>& ref : stack->money) {
    GameObject* note = ref.get();
    if (!note) continue;
    Ref<GameObject> noteRef = note;
    // Coins arrive note by note, as each lands.
    const JumpDef hop{.to = here, .power = kNotePower, .jumps = 1, .duration = kNoteTime};
    e.tweens.jump(note, hop).onComplete([coins, noteRef] {
      Engine* eng = Engine::current();
      if (CoinsManager* c = coins.get()) c->AddMoney(MoneyStackManager::kNoteValue);
      if (auto* audio = AudioManager::Instance.get()) audio->Play("MoneyCollect");
      if (GameObject* n = noteRef.get(); n && eng) eng->destroy(n);
    });
  }
  stack->money = {};
  stack->moneyPosCount = 0;
  if (GameObject* parent = stack->moneyPosParent.get()) {
    Vec3 p = parent->position();
    parent->setPosition({p.x, 0, p.z});
  }
}

void Player::reflect(ClassBuilder<Player>& c) {
  c.field("coinsManager", &Player::coinsManager)
      .field("removedAnyFood", &Player::removedAnyFood)
      .field("_PlayerManager", &Player::_PlayerManager)
      .field("playerCapacityBuyAmount", &Player::playerCapacityBuyAmount)
      .field("playerCapaciyText", &Player::playerCapaciyText)
      .field("capacityFull", &Player::capacityFull)
      .field("buyCapacityBtn", &Player::buyCapacityBtn)
      .op("IncreasePlayerCapacity", &Player::IncreasePlayerCapacity)
      .op("CheckUpgradeButtonsActive", &Player::CheckUpgradeButtonsActive);
}

}  // namespace velto::game
