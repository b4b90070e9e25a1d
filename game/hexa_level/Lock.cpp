#include "game/hexa_level/Lock.h"

#include "engine/log.h"
#include "engine/prefs.h"
#include "game/shell/Wallet.h"

namespace velto::game {

namespace {
void showCover(const Ref<GameObject>& cover, bool shown) {
  if (GameObject* c = cover.get()) c->setActive(shown);
}
}  // namespace

void Lock::onStart() {
  const int v = engine().prefs().getInt(key(), 0);
  isUnlocked = v == 1;
  showCover(unlockedCar, !isUnlocked);
}

void Lock::UnlockTile() {
  Engine& e = engine();
  Prefs& prefs = e.prefs();
  const std::string k = key();
  // Another lock of the same name may have been paid since this one started: the item is
  // already the player's, so the cover just goes and nothing is charged twice.
  if (prefs.getInt(k, 0) == 1) {
    isUnlocked = true;
    showCover(unlockedCar, false);
    return;
  }
  // The coins and the unlock are one purchase: checked, spent and saved in one commit.
  {
    Wallet wallet(prefs);
    auto purchase = wallet.purchase();
    if (!wallet.trySpend(requiredCoins)) {
      e.log.debug("Not Enoough Money!");
      return;
    }
    prefs.setInt(k, 1);
  }
  isUnlocked = true;
  showCover(unlockedCar, false);
  e.log.debug("Car unlocked successfully!");
}

}  // namespace velto::game
