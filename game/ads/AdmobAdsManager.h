// The app's ad service: starts the mobile-ads SDK, keeps one rewarded video loaded, shows
// it on request and runs the requesting screen's reward call-back when the reward is
// earned. One object for the whole run: it survives scene loads and later copies destroy
// themselves. Every SDK call-back reaches it through the engine's main-thread queue.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "engine/ads_sdk.h"
#include "engine/engine.h"
#include "game/ads/AdmobId.h"
#include "game/ads/MediationHandler.h"
#include "game/shell/SingleInstance.h"

namespace velto::game {

class AdmobAdsManager : public Behaviour<AdmobAdsManager, MediationHandler>, public SingleInstance<AdmobAdsManager> {
  VELTO_CLASS(AdmobAdsManager)
 public:
  bool enableTestAds = false;
  bool enableRewardedAds = false;
  AdmobId AndroidAdmob_ID;
  AdmobId IosAndroid_ID;
  AdmobId TestAdmob_ID;
  /// The identifiers in force, chosen on creation.
  AdmobId ADMOB_ID;
  /// The SDK's own adapter reported ready; nothing loads or shows before.
  bool isAdmobInitialized = false;
  /// The loaded video, if any.
  std::shared_ptr<ads::RewardedAd> rewardedAd;
  /// Call-back of the latest show request that passed its entry checks.
  RewardUserDelegate NotifyReward;

  AdmobAdsManager();
  AdmobAdsManager(const AdmobAdsManager& o);

  void onCreate() override;
  void onStart() override;
  void onDestroy() override;

  void Init();
  void initAdmob();
  void MediationAdapterConsent(std::string AdapterClassname);
  bool IsRewardedAdReady() override;
  bool IsRewardedAdAvailable() const;
  void LoadRewardedVideo() override;
  void LoadRewardedAd(std::string ID);
  void DestroyRewardedlAd();
  void ShowRewardedVideo(RewardUserDelegate _delegate) override;
  void ShowRewardedAd() override;
  void GrantReward();
  void GiveReward();
  ads::AdRequest CreateAdRequest();

  static void reflect(ClassBuilder<AdmobAdsManager>& c);

 private:
  void onInitialized(const ads::InitializationStatus& status);
  void onRewardedLoaded(std::shared_ptr<ads::RewardedAd> ad, const std::optional<ads::LoadAdError>& error);
  void subscribe(ads::RewardedAd& ad);
  void onUserEarnedReward();
  bool networkReachable() const;

  // True from handing the held video to the SDK until it closes or fails to open: a load
  // in that window would destroy the video on screen and with it the viewer's reward.
  bool videoOnScreen_ = false;
  // The one earned-reward call-back handed to every show.
  std::function<void(const ads::Reward&)> earnedReward_;
};

}  // namespace velto::game
