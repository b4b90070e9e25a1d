#include "game/shell/MenuController.h"

#include "engine/ads_sdk.h"
#include "engine/log.h"
#include "engine/time.h"
#include "game/ads/AdmobAdsManager.h"
#include "game/shell/AudioManager.h"
#include "game/shell/GameFacts.h"
#include "game/shell/Wallet.h"

namespace velto::game {

namespace {
void setShown(const Ref<GameObject>& o, bool shown) {
  if (GameObject* g = o.get()) g->setActive(shown);
}
}  // namespace

void MenuController::Audio() {
  if (auto* a = AudioManager::current()) a->Play("Button_click");
}

void MenuController::Selection_on() {
  setShown(Selection, true);
  Audio();
}

void MenuController::Selection_off() {
  setShown(Selection, false);
  Audio();
}

// --- Coins for videos ------------------------------------------------------------------------

void MenuController::ShowRewardVideo3k() {
  Audio();
  requestVideo(&MenuController::Reward3k);
}

void MenuController::Reward3k() { Wallet(engine().prefs()).add(kSmallReward); }

void MenuController::ShowRewardVideo5k() {
  Audio();
  requestVideo(&MenuController::Reward5k);
}

void MenuController::Reward5k() { Wallet(engine().prefs()).add(kLargeReward); }

// --- The store game --------------------------------------------------------------------------

void MenuController::PlayButton() {
  Audio();
  startRoutine(LoadGame());
}

Routine MenuController::LoadGame() {
  setShown(Loading, true);
  co_await waitSeconds(kLoadingSeconds);
  // A scene that is missing from the build is an error line; the menu then stays usable.
  engine().loadScene(scenes::StoreName);
  setShown(Loading, false);
}

// --- The hexa game ---------------------------------------------------------------------------

void MenuController::ShowReward_nextsene() {
  setShown(Loading, true);
  waitingForVideo_ = true;
  quietSeconds_ = 0;
  requestVideo(&MenuController::Move_nextscene);
}

void MenuController::Move_nextscene() {
  waitingForVideo_ = false;
  Audio();
  startRoutine(LoadGame1());
}

Routine MenuController::LoadGame1() {
  setShown(Loading, true);
  co_await waitSeconds(kLoadingSeconds);
  engine().loadScene(scenes::HexaGameName);
}

void MenuController::onUpdate() {
  // No video came on screen (nothing loaded, offline, no ads on this device), or it was
  // closed before its reward: the reward call-back never runs, so the menu comes back
  // once no video has been on screen for a short while.
  if (!waitingForVideo_) return;
  if (engine().adsSdk().showing()) {
    quietSeconds_ = 0;
    return;
  }
  quietSeconds_ += engine().time.unscaledDeltaTime;
  if (quietSeconds_ + 1e-6 < videoGrace) return;
  waitingForVideo_ = false;
  setShown(Loading, false);
  engine().log.debug("no reward for the hexa game: back to the menu");
}

void MenuController::requestVideo(void (MenuController::*reward)()) {
  // No service or no video: no reward, no change.
  if (auto* ads = AdmobAdsManager::current()) ads->ShowRewardedVideo(MediationHandler::bindReward(*this, reward));
}

}  // namespace velto::game
