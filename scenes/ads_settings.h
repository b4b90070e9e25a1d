// Scene values of the ad service: its ad-unit identifiers and its two switches.
#pragma once

namespace velto::scenes {

struct AdsSettings {
  /// Serve the network's test ads (our simulated SDK fills either unit the same way).
  bool enableTestAds = true;
  /// Load a rewarded video as soon as the SDK is ready.
  bool enableRewardedAds = true;
  /// Production rewarded unit. Placeholder: the publisher's own unit goes here before a
  /// store release with enableTestAds off.
  const char* androidRewardedAdId = "ca-app-pub-0000000000000000/0000000000";
  /// The network's public test unit for rewarded videos.
  const char* testRewardedAdId = "ca-app-pub-3940256099942544/5224354917";
};

inline constexpr AdsSettings kAdsSettings{};

/// Name of the service object; it lives at "DontDestroy/AdmobAdsManager" once it survives.
inline constexpr const char* kAdServiceObjectName = "AdmobAdsManager";

}  // namespace velto::scenes
