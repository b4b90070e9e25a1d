/*
 * Creates the service object and copies the two switches and both rewarded-unit identifiers from
 * kAdsSettings to its manager, which gets both identifiers whichever switch is set.
 */
#include "scenes/ads_service.h"

#include "engine/engine.h"
#include "game/ads/AdmobAdsManager.h"
#include "scenes/ads_settings.h"

namespace velto::scenes {

void addAdService(Engine& e) {
  const AdsSettings& s = kAdsSettings;
  auto* m = e.create(kAdServiceObjectName)->add<game::AdmobAdsManager>();
  m->enableTestAds = s.enableTestAds;
  m->enableRewardedAds = s.enableRewardedAds;
  m->AndroidAdmob_ID.ADMOB_REWARDED_AD_ID = s.androidRewardedAdId;
  m->TestAdmob_ID.ADMOB_REWARDED_AD_ID = s.testRewardedAdId;
}

}  // namespace velto::scenes
