#include "game/store/Player.h"

#include "game/shell/AudioManager.h"
#include "game/shell/GameFacts.h"
#include "game/store/CoinsManager.h"
#include "game/store/FoodPlaceManager.h"
#include "game/store/Item.h"
#include "game/store/MoneyStackManager.h"
#include "game/store/PlayerManager.h"

namespace velto::game {

namespace {
constexpr float kNotePower = 4;
constexpr float kNoteTime = 0.4f;
}  // namespace

void Player::onStart() { coinsManager = engine().findOne<CoinsManager>(); }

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
  if (static_cast<int>(shelf->collectedItems.size()) >= shelf->collectFoodCapacity) return;

  // The matching good nearest the top goes; the others keep their order.
  Item* good = nullptr;
  for (size_t i = pile->collectedItem.size(); i-- > 0;) {
    Item* item = pile->collectedItem[i].get();
    if (item && item->itemName == shelf->shelfFoodName) {
      good = item;
      break;
    }
  }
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
      .field("buyCapacityBtn", &Player::buyCapacityBtn);
}

}  // namespace velto::game
