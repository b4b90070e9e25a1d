/*
 * Finds the ad service on creation, then on request loads a video and schedules ShowRewarded(),
 * which shows it and closes the panel.
 */
#include "game/ads/RewardedVideoAdz.h"

#include "game/shell/GameFacts.h"
#include "game/shell/Wallet.h"

namespace velto::game {

namespace {
constexpr int kVideoReward = 1000;
}  // namespace

void RewardedVideoAdz::onCreate() {
  mediation = engine().findOne<MediationHandler>();
  engine().time.timeScale = 1;
}

void RewardedVideoAdz::onStart() { engine().time.timeScale = 1; }

// The service is held by checked reference, so it is tested before each use.
bool RewardedVideoAdz::canAsk() const {
  return mediation.get() && engine().device.network != Reachability::None;
}

void RewardedVideoAdz::hidePanel() {
  gameObject().setActive(false);
  if (GameObject* l = Loading.get()) l->setActive(false);
}

void RewardedVideoAdz::loadingrewarded() {
  engine().time.timeScale = 1;
  if (!canAsk()) return;
  mediation->LoadRewardedVideo();
  invoke("ShowRewarded", 7.0f);
}

void RewardedVideoAdz::ShowRewarded() {
  // Asked again because the service or network may have gone during the seven-second wait. The
  // panel closes either way.
  if (canAsk()) mediation->ShowRewardedAd();
  hidePanel();
}

// Adds 1000 to the VideoMoney balance on each call.
void RewardedVideoAdz::GiveReward() {
  Wallet(engine().prefs(), keys::VideoMoney).add(kVideoReward);
  hidePanel();
}

void RewardedVideoAdz::nobutton() {}

}  // namespace velto::game
