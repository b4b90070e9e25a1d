/*
 * Runs an offer panel in two timed steps: loadingrewarded() requests the video, and ShowRewarded()
 * later shows it and hides the panel together with its Loading object.
 */
#include "game/ads/RewardedVideoPanel.h"

#include "engine/device.h"
#include "engine/time.h"
#include "game/shell/GameFacts.h"
#include "game/shell/Wallet.h"

namespace velto::game {

namespace {
constexpr int kVideoReward = 1000;
}  // namespace

void RewardedVideoPanel::onCreate() {
  mediation = engine().findOne<MediationHandler>();
  engine().time.timeScale = 1;
}

void RewardedVideoPanel::onStart() { engine().time.timeScale = 1; }

bool RewardedVideoPanel::canAsk() const {
  return mediation.get() && engine().device.network != Reachability::None;
}

void RewardedVideoPanel::hidePanel() {
  gameObject().setActive(false);
  if (GameObject* l = Loading.get()) l->setActive(false);
}

void RewardedVideoPanel::loadingrewarded() {
  engine().time.timeScale = 1;
  // Offline or without a service, nothing is scheduled and the panel stays open for another try.
  if (!canAsk()) return;
  mediation->LoadRewardedVideo();
  invoke("ShowRewarded", 7.0f);
}

void RewardedVideoPanel::ShowRewarded() {
  // Nothing here waits for the load to finish; if no video is ready by now, the service decides
  // what to do.
  if (canAsk()) mediation->ShowRewardedAd();
  hidePanel();
}

// Pays into the stored wallet first, then closes the panel.
void RewardedVideoPanel::GiveReward() {
  Wallet(engine().prefs(), keys::VideoMoney).add(kVideoReward);
  hidePanel();
}

void RewardedVideoPanel::nobutton() {}

}  // namespace velto::game
