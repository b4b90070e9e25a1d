// The ad-service contract the games talk to. AdmobAdsManager is its one implementation;
// screens reach it through AdmobAdsManager::current() or by finding the first MediationHandler.
#pragma once
#include <functional>
#include <string>

#include "engine/engine.h"
#include "game/ads/AdLoadingStatus.h"
#include "game/ads/AdType.h"

namespace velto::game {

class MediationHandler : public Component {
 public:
  /// Runs when the viewer earns the reward of the video a screen asked for.
  using RewardUserDelegate = std::function<void()>;

  /// Load state of the rewarded video.
  AdLoadingStatus rAdStatus = AdLoadingStatus::NotLoaded;
  /// Whether this device shows ads; set once when the service is created.
  AdType adsStatus = AdType::NoAds;

  virtual bool IsRewardedAdReady() = 0;
  virtual void LoadRewardedVideo() = 0;
  virtual void ShowRewardedVideo(RewardUserDelegate _delegate) = 0;
  virtual void ShowRewardedAd() = 0;

  /// A reward call-back bound to one operation of one behaviour. It holds a checked
  /// reference, so a reward that arrives after the screen is gone does nothing.
  template <class T>
  static RewardUserDelegate bindReward(T& target, void (T::*op)()) {
    return [ref = Ref<T>(&target), op] {
      if (T* t = ref.get()) (t->*op)();
    };
  }
  /// The same for a registered operation called by name (no arguments).
  static RewardUserDelegate bindReward(Component& target, std::string op);

 protected:
  MediationHandler() = default;
  MediationHandler(const MediationHandler&) = default;
};

}  // namespace velto::game

namespace velto {

/// A reward call-back as an operation argument: {"path": ..., "behaviour": ..., "op": ...}
/// names a registered no-argument operation of a behaviour in the scene; null is no call-back.
template <>
struct FieldTraits<game::MediationHandler::RewardUserDelegate> {
  static Json to(const game::MediationHandler::RewardUserDelegate& d);
  static game::MediationHandler::RewardUserDelegate from(const Json& j);
};

}  // namespace velto
