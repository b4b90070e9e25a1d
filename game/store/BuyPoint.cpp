#include "game/store/BuyPoint.h"

#include "engine/animation.h"
#include "engine/device.h"
#include "engine/navigation.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/tween.h"
#include "engine/widgets.h"
#include "game/shell/AudioManager.h"
#include "game/shell/GameFacts.h"
#include "game/shell/Wallet.h"
#include "game/staff/CustomerSpawner.h"
#include "game/shell/CoinsManager.h"

namespace velto::game {

namespace {

/// The first world-space label on `o` or below it, hidden ones included.
Text* firstWorldLabel(GameObject& o) {
  for (auto& c : o.components())
    if (auto* t = dynamic_cast<Text*>(c.get()); t && t->worldSpace) return t;
  for (auto& ch : o.children())
    if (Text* t = firstWorldLabel(*ch)) return t;
  return nullptr;
}

/// Re-reads every walkable-mesh marker under `o`: tiles built while the punch had the area
/// scaled are rebuilt from its settled shape.
void refreshNavMarkers(GameObject& o) {
  if (!o.activeInHierarchy()) return;
  for (auto& c : o.components()) {
    if (auto* f = dynamic_cast<NavFloor*>(c.get())) f->refresh();
    if (auto* ob = dynamic_cast<NavObstacle*>(c.get())) ob->refresh();
  }
  for (auto& ch : o.children()) refreshNavMarkers(*ch);
}

const std::string kUnlockedValue = "True";

void play(const char* clip) {
  if (AudioManager* a = AudioManager::current()) a->Play(clip);
}
}  // namespace

void BuyPoint::onCreate() {
  Prefs& prefs = engine().prefs();
  unlockedKey_ = keys::numbered(srNo, keys::Unlocked);
  priceKey_ = keys::numbered(srNo, keys::PurchaseAmount);
  const std::string& unlockedKey = unlockedKey_;
  const std::string& priceKey = priceKey_;
  // A saved remaining price of 0 or less is paid for: the point is open even where an older
  // save has no "Unlocked" beside it, and that save is healed.
  if (!prefs.hasKey(unlockedKey) && prefs.hasKey(priceKey) && prefs.getInt(priceKey, 1) <= 0)
    prefs.setString(unlockedKey, kUnlockedValue);
  if (prefs.hasKey(unlockedKey)) UnlockObject();
  coinsManager = engine().findOne<CoinsManager>();
  purchaseAmount = prefs.getInt(priceKey, purchaseAmount);
  moneyAmountText = firstWorldLabel(gameObject());
  ShowPurchaseAmount();
}

void BuyPoint::StartSpend() {
  if (purchaseAmount > kFastAbove) countAnimSpeed = kFastInterval;
  invokeRepeating("Spend", countAnimSpeed, countAnimSpeed);
}

void BuyPoint::StopSpend() { cancelInvoke("Spend"); }

void BuyPoint::Spend() { startRoutine("SpendCoroutine"); }

void BuyPoint::SpendCoroutine() { startRoutine(spendStep()); }

Routine BuyPoint::spendStep() {
  Prefs& prefs = engine().prefs();
  Wallet wallet(prefs);
  bool paid = false;
  if (purchaseAmount > 0) {
    // The coins, the remaining price and, on the last step, the unlock are one commit. Any
    // balance above zero pays a full step: a balance of 1 to 4 goes below zero.
    auto purchase = wallet.purchase();
    if (wallet.trySpend(kStep, 1)) {
      paid = true;
      purchaseAmount -= kStep;
      prefs.setInt(priceKey_, purchaseAmount);
      if (purchaseAmount <= 0) prefs.setString(unlockedKey_, kUnlockedValue);
    }
  }
  if (paid) {
    play("BuyPoint");
    ShowPurchaseAmount();
    if (purchaseAmount <= 0) unlock();
  } else if (wallet.balance() <= 0) {
    // Spending stays stopped until the avatar steps on again.
    cancelInvoke("Spend");
  }
  co_await nextFrame();
}

void BuyPoint::unlock() {
  Engine& e = engine();
  Ref<GameObject> self = &gameObject();
  if (GameObject* guarded = objectToUnlock.get()) {
    Ref<GameObject> area = guarded;
    e.tweens.punchScale(guarded, PunchDef{.punch = {0.1f, 1, 0.1f}, .duration = animDuration, .vibrato = 7, .elasticity = 1}).onComplete([self, area] {
      if (GameObject* p = self.get())
        if (Engine* eng = Engine::current()) eng->destroy(p);
      if (GameObject* a = area.get()) refreshNavMarkers(*a);
    });
  }
  UnlockObject();
  e.device.vibrate(kUnlockHapticMs);
  // One extra customer at a spawner chosen at random.
  if (!customerSpawners.empty()) {
    const int pick = e.random.range(0, static_cast<int>(customerSpawners.size()));
    if (CustomerSpawner* spawner = customerSpawners[static_cast<size_t>(pick)].get()) spawner->SpawnCustomer();
  }
  play("Unlock");
  // The burst outlives the point.
  if (ParticleSystem* burst = gameObject().getInChildren<ParticleSystem>(true)) {
    burst->gameObject().setParent(nullptr, true);
    burst->gameObject().setActive(true);
    burst->play();
    e.destroy(&burst->gameObject(), burst->duration + 0.5f);
  }
}

void BuyPoint::UnlockObject() {
  Engine& e = engine();
  if (GameObject* guarded = objectToUnlock.get()) guarded->setActive(true);
  e.tweens.kill(&gameObject());
  e.destroy(&gameObject());
}

void BuyPoint::ShowPurchaseAmount() {
  if (Text* t = moneyAmountText.get()) t->text = std::to_string(purchaseAmount);
}

}  // namespace velto::game
