#include "game/ads/RewardedVideoAdz.h"

#include <algorithm>
#include <limits>

namespace velto::game {

void RewardedVideoAdz::onCreate() {
  mediation = engine().findOne<MediationHandler>();
  engine().time.timeScale = 1;
}

void RewardedVideoAdz::onStart() { engine().time.timeScale = 1; }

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
  if (canAsk()) mediation->ShowRewardedAd();
  hidePanel();
}

void RewardedVideoAdz::GiveReward() {
  Prefs& p = engine().prefs();
  // Saturates rather than wrapping a balance that is already near the top.
  const long long money = static_cast<long long>(p.getInt("Money", 0)) + 1000;
  p.setInt("Money", static_cast<int>(std::min<long long>(money, std::numeric_limits<int>::max())));
  hidePanel();
}

void RewardedVideoAdz::nobutton() {}

}  // namespace velto::game
