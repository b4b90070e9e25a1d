/*
 * Runs the life of one rewarded video from SDK start to earned reward. onStart() calls Init(),
 * whose answer goes through onInitialized() to MediationAdapterConsent(), which opens the gate for
 * loading and showing. LoadRewardedVideo() then requests a video, onRewardedLoaded() stores and
 * subscribes it, and ShowRewardedVideo() hands it to the SDK. Closing the video asks for the next
 * one. rAdStatus, videoOnScreen_ and rewardedAd together decide whether a new request may start,
 * so a change to one of them needs a look at the others.
 */
#include "game/ads/AdmobAdsManager.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "engine/class_builder.h"
#include "engine/device.h"
#include "engine/log.h"
#include "game/ads/Logging.h"

namespace velto {

/// An ad request carries nothing; shown as an empty object.
template <>
struct FieldTraits<ads::AdRequest> {
  static Json to(const ads::AdRequest&) { return Json::object(); }
  static ads::AdRequest from(const Json&) { return {}; }
};

}  // namespace velto

namespace velto::game {

AdmobAdsManager::AdmobAdsManager() = default;

// A copy is a new service with the same scene values; run-time state starts afresh.
AdmobAdsManager::AdmobAdsManager(const AdmobAdsManager& o)
    : Behaviour(o),
      enableTestAds(o.enableTestAds),
      enableRewardedAds(o.enableRewardedAds),
      AndroidAdmob_ID(o.AndroidAdmob_ID),
      IosAndroid_ID(o.IosAndroid_ID),
      TestAdmob_ID(o.TestAdmob_ID),
      ADMOB_ID(o.ADMOB_ID) {}

// Handles and call-backs appear as plain true or false read-outs, because neither has a value to
// edit. The name "GiveReward" must stay the same as the one GrantReward() passes to invoke().
void AdmobAdsManager::reflect(ClassBuilder<AdmobAdsManager>& c) {
  using M = AdmobAdsManager;
  c.readout("Instance", [](const M&) { return Ref<M>(current()); })
      .field("enableTestAds", &M::enableTestAds)
      .field("enableRewardedAds", &M::enableRewardedAds)
      .field("AndroidAdmob_ID", &M::AndroidAdmob_ID)
      .field("IosAndroid_ID", &M::IosAndroid_ID)
      .field("TestAdmob_ID", &M::TestAdmob_ID)
      .field("ADMOB_ID", &M::ADMOB_ID)
      .field("isAdmobInitialized", &M::isAdmobInitialized)
      .readout("rewardedAd", [](const M& m) { return m.rewardedAd != nullptr; })
      .readout("NotifyReward", [](const M& m) { return static_cast<bool>(m.NotifyReward); })
      .readout("rAdStatus", [](const M& m) { return m.rAdStatus; })
      .readout("adsStatus", [](const M& m) { return m.adsStatus; })
      .readout("IsRewardedAdAvailable", [](const M& m) { return m.IsRewardedAdAvailable(); })
      .op("Init", &M::Init)
      .op("initAdmob", &M::initAdmob)
      .op("MediationAdapterConsent", &M::MediationAdapterConsent)
      .op("IsRewardedAdReady", &M::IsRewardedAdReady)
      .op("LoadRewardedVideo", &M::LoadRewardedVideo)
      .op("LoadRewardedAd", &M::LoadRewardedAd)
      .op("DestroyRewardedlAd", &M::DestroyRewardedlAd)
      .op("ShowRewardedVideo", &M::ShowRewardedVideo)
      .op("ShowRewardedAd", &M::ShowRewardedAd)
      .op("GrantReward", &M::GrantReward)
      .op("GiveReward", &M::GiveReward)
      .op("CreateAdRequest", &M::CreateAdRequest);
}

// --- Life ------------------------------------------------------------------------------------

void AdmobAdsManager::onCreate() {
  engine().device.screenNeverSleeps = true;
  // This test must come before claimInstance(), since afterwards current() would be this object
  // and a copy could no longer be told apart.
  if (AdmobAdsManager* other = current(); other && other != this) {
    // The service of an earlier scene is in charge; this copy leaves without touching
    // the class-wide state the running service owns.
    engine().destroy(owner());
    return;
  }
  claimInstance();
  // A new service starts a new run: nothing is loading, no call-back is pending.
  rAdStatus = AdLoadingStatus::NotLoaded;
  NotifyReward = nullptr;
  engine().dontDestroyOnLoad(owner());

  // The limit itself counts as too little: 1024 gives NoAds, 1025 gives Ads. With NoAds both
  // LoadRewardedVideo() and ShowRewardedVideo() return without reaching the SDK.
  if (engine().device.memoryMb <= 1024) {
    Logging::Log("ZW >> System Memory is less than or equal to 1024, Not Showing Ads");
    adsStatus = AdType::NoAds;
  } else {
    Logging::Log("ZW >> System Memory is greater than 1024, Showing Ads");
    adsStatus = AdType::Ads;
  }
  ADMOB_ID = enableTestAds ? TestAdmob_ID : AndroidAdmob_ID;
  // Built once and passed to each show(). It holds a checked reference, so a reward that arrives
  // after the service is gone is dropped.
  earnedReward_ = [self = Ref<AdmobAdsManager>(this)](const ads::Reward&) {
    if (AdmobAdsManager* m = self.get()) m->onUserEarnedReward();
  };
}

void AdmobAdsManager::onStart() {
  if (current() != this) return;  // a copy on its way out
  Init();
}

// Releases the video and the pending call-back for the object in charge only; a copy that never
// claimed the instance leaves at the first line.
void AdmobAdsManager::onDestroy() {
  if (current() != this) return;
  if (rewardedAd) rewardedAd->destroy();
  rewardedAd.reset();
  NotifyReward = nullptr;  // may hold references into the scenes being torn down
}

// --- Start-up --------------------------------------------------------------------------------

void AdmobAdsManager::Init() {
  engine().adsSdk().initialize([self = Ref<AdmobAdsManager>(this)](const ads::InitializationStatus& s) {
    if (AdmobAdsManager* m = self.get()) m->onInitialized(s);
  });
}

void AdmobAdsManager::initAdmob() { Init(); }

// Walks the adapters the SDK reported. Each one that is ready is passed on by class name, and
// MediationAdapterConsent() picks out the one that matters, so other networks' adapters are logged
// but do not open the gate.
void AdmobAdsManager::onInitialized(const ads::InitializationStatus& status) {
  Logging::Log("ZW >> Admob:Initialized");
  for (const auto& [className, adapter] : status.adapters) {
    if (adapter.initializationState == ads::AdapterState::NotReady) {
      Logging::Log("ZW >> Adapter: " + adapter.description + " not ready.Name=" + className);
    } else {
      Logging::Log("ZW >> Adapter: " + className + " is initialized.");
      MediationAdapterConsent(className);
    }
  }
}

// Only a class name containing "MobileAds" sets isAdmobInitialized. The first load follows at
// once, so that a video can be ready before a screen asks for it; the flag must be set first or
// LoadRewardedVideo() would return.
void AdmobAdsManager::MediationAdapterConsent(std::string AdapterClassname) {
  if (AdapterClassname.find("MobileAds") == std::string::npos) return;
  engine().log.debug("ZW >> Admob consent is send");
  isAdmobInitialized = true;
  if (enableRewardedAds) LoadRewardedVideo();
}

// --- Loading ---------------------------------------------------------------------------------

bool AdmobAdsManager::networkReachable() const { return engine().device.network != Reachability::None; }

bool AdmobAdsManager::IsRewardedAdReady() { return IsRewardedAdAvailable(); }

// Holding a video is not enough: the SDK may refuse one it has already shown or let expire, so
// canShowAd() is asked each time.
bool AdmobAdsManager::IsRewardedAdAvailable() const { return rewardedAd && rewardedAd->canShowAd(); }

// The guarded way to load, which can be called at any time and as often as wanted: a call that
// finds a video ready, on screen or already loading does nothing. NoInventory does not block, so a
// call after a failed load tries again.
void AdmobAdsManager::LoadRewardedVideo() {
  if (!isAdmobInitialized) return;
  if (IsRewardedAdReady() || videoOnScreen_) return;
  if (rAdStatus == AdLoadingStatus::Loading) return;
  if (adsStatus != AdType::Ads) return;
  if (!networkReachable()) return;
  Logging::Log("ZW >> Admob:rad:LoadRequest");
  LoadRewardedAd(ADMOB_ID.ADMOB_REWARDED_AD_ID);
  // The answer comes later through the main-thread queue, so setting the state after the request
  // does not overwrite Loaded or NoInventory.
  rAdStatus = AdLoadingStatus::Loading;
}

// The raw request: it checks neither start-up, network nor a load under way, and it releases the
// held video before asking. Requests made this way can overlap, which onRewardedLoaded() allows
// for.
void AdmobAdsManager::LoadRewardedAd(std::string ID) {
  if (rewardedAd) DestroyRewardedlAd();
  engine().adsSdk().loadRewardedAd(
      ID, CreateAdRequest(),
      [self = Ref<AdmobAdsManager>(this)](std::shared_ptr<ads::RewardedAd> ad, const std::optional<ads::LoadAdError>& error) {
        if (AdmobAdsManager* m = self.get()) m->onRewardedLoaded(std::move(ad), error);
      });
}

void AdmobAdsManager::DestroyRewardedlAd() {
  if (!rewardedAd) return;
  Logging::Log("ZW >> Admob: Rewarded Ad Destroyed.");
  rewardedAd->destroy();
  rewardedAd.reset();
  videoOnScreen_ = false;
}

ads::AdRequest AdmobAdsManager::CreateAdRequest() { return ads::AdRequest{}; }

// Either failure, an error or a missing ad, ends in NoInventory without a retry here; the next
// LoadRewardedVideo() call starts one.
void AdmobAdsManager::onRewardedLoaded(std::shared_ptr<ads::RewardedAd> ad, const std::optional<ads::LoadAdError>& error) {
  if (error) {
    rAdStatus = AdLoadingStatus::NoInventory;
    Logging::Log("ZW >> Admob: Rewarded Ad failed to load with error: " + error->message);
    return;
  }
  if (!ad) {
    rAdStatus = AdLoadingStatus::NoInventory;
    Logging::Log("ZW >> Admob: Rewarded Ad failed to load.");
    return;
  }
  Logging::Log("ZW >> Admob: Rewarded Ad loaded.");
  rAdStatus = AdLoadingStatus::Loaded;
  // Only one video is held: one that arrived from an overlapping raw request is released
  // rather than left subscribed.
  if (rewardedAd && rewardedAd != ad) DestroyRewardedlAd();
  rewardedAd = std::move(ad);
  subscribe(*rewardedAd);
}

// Handlers hold only a checked reference to the service: the ad never keeps it alive, and
// the service's own reference to the ad makes no cycle.
void AdmobAdsManager::subscribe(ads::RewardedAd& ad) {
  const Ref<AdmobAdsManager> self(this);
  ad.onAdFullScreenContentOpened = [self] {
    AdmobAdsManager* m = self.get();
    if (!m) return;
    // The state drops to NotLoaded while the video is still held and playing. From here on
    // videoOnScreen_ is what keeps LoadRewardedVideo() from replacing it.
    m->rAdStatus = AdLoadingStatus::NotLoaded;
    Logging::Log("ZW >> Admob: Rewarded Ad opening.");
  };
  ad.onAdFullScreenContentClosed = [self] {
    AdmobAdsManager* m = self.get();
    if (!m) return;
    m->rAdStatus = AdLoadingStatus::NotLoaded;
    // Must be cleared before the LoadRewardedVideo() call below, which returns at once while the
    // flag is set.
    m->videoOnScreen_ = false;
    Logging::Log("ZW >> Admob: Rewarded Ad closed.");
    m->LoadRewardedVideo();
  };
  ad.onAdImpressionRecorded = [self] {
    AdmobAdsManager* m = self.get();
    if (!m) return;
    m->rAdStatus = AdLoadingStatus::NotLoaded;
    Logging::Log("ZW >> Admob: Rewarded Ad recorded an impression.");
  };
  ad.onAdClicked = [self] {
    if (!self.get()) return;
    Logging::Log("ZW >> Admob: Rewarded Ad recorded a click.");
  };
  ad.onAdFullScreenContentFailed = [self](const ads::AdError& error) {
    AdmobAdsManager* m = self.get();
    if (!m) return;
    // Without this the flag would stay set and block later loads. No new load starts here; that
    // waits for the next request.
    m->videoOnScreen_ = false;
    Logging::Log("ZW >> Admob: Rewarded Ad failed to show with error: " + error.message);
  };
  ad.onAdPaid = [self](const ads::AdValue& value) {
    if (!self.get()) return;
    Logging::Log(std::string("Rewarded ad received a paid event.") + " (currency: " + value.currencyCode +
                 ", value: " + std::to_string(value.valueMicros));
  };
}

// --- Showing ---------------------------------------------------------------------------------

void AdmobAdsManager::ShowRewardedVideo(RewardUserDelegate _delegate) {
  if (!isAdmobInitialized || adsStatus != AdType::Ads || !networkReachable()) return;
  Logging::Log("ZW >> Admob:rad:ShowCall");
  // Stored before the inventory test, so a request that finds no video still replaces the previous
  // call-back. A call turned away by the entry checks leaves the old one in place.
  NotifyReward = std::move(_delegate);
  if (!rewardedAd || !rewardedAd->canShowAd()) {
    Logging::Log("ZW >> Admob: Rewarded Ad No Inventory.");
    // This only fetches a video for later. Nothing shows it when it arrives, so the screen has to
    // ask again.
    LoadRewardedVideo();
    return;
  }
  Logging::Log("ZW >> Admob: Rewarded Ad WillDisplay.");
  // Set before show(), so that a close or failure reported by the SDK comes after it and has the
  // last word.
  videoOnScreen_ = true;
  rewardedAd->show(earnedReward_);
}

void AdmobAdsManager::onUserEarnedReward() {
  Logging::Log("ZW >> give reward to user after watching Rewarded Ad");
  // A copy: the call-back may itself ask for the next video and replace NotifyReward.
  RewardUserDelegate reward = NotifyReward;
  if (reward) reward();
}

// Uses the service itself as the requester: an earned reward runs GrantReward(), and one second
// later GiveReward() writes its log line.
void AdmobAdsManager::ShowRewardedAd() { ShowRewardedVideo(bindReward(*this, &AdmobAdsManager::GrantReward)); }

void AdmobAdsManager::GrantReward() { invoke("GiveReward", 1.0f); }

void AdmobAdsManager::GiveReward() { Logging::Log("ZW >> Admob: Rewarded Ad granted a reward: "); }

}  // namespace velto::game
