// A simulated mobile-ads SDK (rewarded videos only), shaped like the real platform SDK the
// ad service talks to on a phone. It is deterministic: its clock moves only by tick(), and
// every outcome (fill, errors, latencies, how a video ends) comes from SdkConfig, which
// tests and the automation interface may change at any time. A call is judged by the
// configuration in force when it is made: a load by the config at request time, a show at
// show time.
//
// Nothing here calls user code directly: every call-back is posted to the MainThreadQueue
// given at construction (from tick(), or from a worker thread when `offThread` is set) and
// runs when the owner drains that queue.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/main_thread_queue.h"

namespace velto::ads {

namespace detail { class Core; }

/// Class name of the SDK's own adapter in the initialization status map.
inline constexpr const char* kMobileAdsAdapterClass = "com.google.android.gms.ads.MobileAds";
/// Class name of the simulated mediation adapter (the "other" adapter in the map).
inline constexpr const char* kMediationAdapterClass = "com.velto.ads.mediation.SimulatedNetworkAdapter";

/// Revenue reported by every paid event: value in micros of `kPaidCurrencyCode`.
inline constexpr std::int64_t kPaidValueMicros = 1500;
/// ISO 4217 currency code of every paid event.
inline constexpr const char* kPaidCurrencyCode = "USD";
/// Reward record's type handed to the earned-reward call-back.
inline constexpr const char* kRewardType = "coins";
/// Reward record's amount handed to the earned-reward call-back.
inline constexpr double kRewardAmount = 10.0;

/// Message of the failed-to-open event when the ad has been shown before.
inline constexpr const char* kErrorAlreadyShown = "The ad has already been shown.";
/// Message of the failed-to-open event when another ad is on screen.
inline constexpr const char* kErrorAnotherShowing = "Another full-screen ad is already showing.";

/// Initialization state of one adapter (numeric values as the platform reports them).
enum class AdapterState { NotReady = 0, Ready = 1 };

/// One adapter's entry in the initialization status.
struct AdapterStatus {
  AdapterState initializationState = AdapterState::NotReady;  ///< ready or not
  std::string description;                                    ///< free text, e.g. "Ready", "Timeout"
};

/// Adapter class name -> status; iterates in lexical order of the class names.
using AdapterStatusMap = std::map<std::string, AdapterStatus>;

/// What initialize() reports on completion.
struct InitializationStatus {
  AdapterStatusMap adapters;  ///< every adapter the SDK knows, ready or not
};

/// An ad request. Carries nothing (no keywords, no extras).
struct AdRequest {};

/// Why a load failed.
struct LoadAdError {
  std::string message;  ///< human-readable reason, as configured in SdkConfig::error
};

/// Why a full-screen ad failed to open.
struct AdError {
  std::string message;  ///< human-readable reason
};

/// How precise a paid event's value is (numeric values as the platform reports them).
enum class PrecisionType { Unknown = 0, Estimated = 1, PublisherProvided = 2, Precise = 3 };

/// Revenue of one paid event.
struct AdValue {
  std::int64_t valueMicros = 0;         ///< value in millionths of the currency unit
  std::string currencyCode;             ///< ISO 4217 code, e.g. "USD"
  PrecisionType precision = PrecisionType::Unknown;  ///< how the value was obtained
};

/// What an earned-reward call-back receives.
struct Reward {
  std::string type;   ///< reward type set for the ad unit
  double amount = 0;  ///< reward amount set for the ad unit
};

/// Behaviour of the simulated SDK. Times in seconds of the SDK's own (unscaled) clock;
/// negative or non-finite times count as 0.
struct SdkConfig {
  /// How a headless show ends: after the video (reward, then closed) or closed early (no reward).
  enum class Watch { Reward, Close };

  bool fill = true;                      ///< a load without `error` returns an ad; false: neither ad nor error
  std::optional<std::string> error;      ///< a load fails with this message (takes precedence over `fill`)
  double latency = 1.0;                  ///< s from a load request to its result
  bool neverAnswer = false;              ///< a load request never calls back (stays pending for ever)
  Watch watch = Watch::Reward;           ///< outcome of a headless show (no presenter set)
  std::optional<std::string> showError;  ///< show() fails to open with this message; the ad stays showable
  double showDuration = 0.0;             ///< s from opening to reward/close of a headless show; 0 = same tick
  bool click = false;                    ///< a headless show records a click right after its paid event
  bool adapterReadyAtInit = true;        ///< the MobileAds adapter reports ready at init
  bool mediationAdapterReady = true;     ///< the mediation adapter reports ready at init
  double initLatency = 0.5;              ///< s from initialize() to its completion
  bool offThread = false;                ///< call-backs are posted to the queue from a worker thread
};

/// A loaded rewarded video. Handed out by Sdk::loadRewardedAd; main thread only.
/// Events go to the single handler in each `on…` field, read when the event is delivered.
class RewardedAd : public std::enable_shared_from_this<RewardedAd> {
 public:
  /// Only the SDK constructs ads.
  class Key {
    Key() = default;
    friend class detail::Core;
  };
  /// Use Sdk::loadRewardedAd instead.
  RewardedAd(Key, std::weak_ptr<detail::Core> core, std::uint64_t id, std::string adUnitId);
  RewardedAd(const RewardedAd&) = delete;
  RewardedAd& operator=(const RewardedAd&) = delete;

  /// True while the ad can be shown: loaded, never shown, not destroyed, its SDK alive.
  bool canShowAd() const;
  /// Shows the video. Events follow (opened, impression, paid, [reward], closed) or, on
  /// failure, the failed-to-open event. `onUserEarnedReward` runs when the reward is earned.
  void show(std::function<void(const Reward&)> onUserEarnedReward);
  /// Releases the ad: no event or reward of it is delivered afterwards, even one already
  /// queued; an ongoing show ends silently. Idempotent.
  void destroy();
  /// The ad unit this ad was loaded for.
  const std::string& adUnitId() const { return adUnitId_; }

  std::function<void(const AdValue&)> onAdPaid;                 ///< the ad earned revenue
  std::function<void()> onAdImpressionRecorded;                 ///< an impression was counted
  std::function<void()> onAdClicked;                            ///< the viewer tapped the ad
  std::function<void()> onAdFullScreenContentOpened;            ///< the video went full screen
  std::function<void()> onAdFullScreenContentClosed;            ///< the video was dismissed
  std::function<void(const AdError&)> onAdFullScreenContentFailed;  ///< the video could not open

 private:
  friend class detail::Core;
  std::weak_ptr<detail::Core> core_;
  std::uint64_t id_;
  std::string adUnitId_;
  bool shown_ = false;
  bool destroyed_ = false;
};

/// One show handed to an external presenter (the windowed front-end's overlay), which
/// decides how it ends. Cheap to copy; every copy refers to the same show.
class ShowSession {
 public:
  ShowSession() = default;
  /// Ends the show: watched to the end -> reward, then closed; otherwise closed only.
  /// Only the first finish of a show counts; later calls do nothing.
  void finish(bool watchedToEnd) const;
  /// Records a click (the clicked event) while the show runs.
  void click() const;
  /// True until the show is finished or its ad destroyed.
  bool active() const;
  /// The ad unit being shown.
  const std::string& adUnitId() const { return adUnitId_; }
  /// The reward the viewer earns by watching to the end.
  const Reward& reward() const { return reward_; }

 private:
  friend class detail::Core;
  std::weak_ptr<detail::Core> core_;
  std::uint64_t showId_ = 0;
  std::string adUnitId_;
  Reward reward_;
};

/// The simulated SDK. One per app; main thread only (except that it may post from a worker).
/// Destroying it cancels everything pending, queued call-backs included.
class Sdk {
 public:
  /// Completion of initialize().
  using InitCallback = std::function<void(const InitializationStatus&)>;
  /// Result of a load: an ad, or none with an error, or (no fill) neither.
  using LoadCallback = std::function<void(std::shared_ptr<RewardedAd> ad, const std::optional<LoadAdError>& error)>;
  /// Takes over a show from its opening; must eventually call ShowSession::finish.
  using Presenter = std::function<void(ShowSession)>;

  /// Call-backs go to `queue`, which must outlive the SDK.
  explicit Sdk(MainThreadQueue& queue, SdkConfig config = {});
  ~Sdk();
  Sdk(const Sdk&) = delete;
  Sdk& operator=(const Sdk&) = delete;

  /// Starts the SDK; `onComplete` gets the adapter map `initLatency` s later (next tick once initialized).
  void initialize(InitCallback onComplete);
  /// Requests a rewarded video; `onLoaded` gets the result `latency` s later (never with `neverAnswer`).
  void loadRewardedAd(const std::string& adUnitId, const AdRequest& request, LoadCallback onLoaded);
  /// Advances the SDK's clock by `dtSeconds` (unscaled; <= 0 or non-finite adds nothing) and
  /// posts every call-back that has come due, in time order.
  void tick(double dtSeconds);

  /// The configuration in force.
  const SdkConfig& config() const;
  /// The configuration in force, to change in place.
  SdkConfig& config();
  /// Replaces the configuration; applies to calls made from now on.
  void setConfig(SdkConfig config);

  /// Hands later shows to `presenter` (after their paid event) instead of ending them
  /// after `showDuration`; an empty function restores headless shows.
  void setPresenter(Presenter presenter);
  /// Ends the ongoing show now, as ShowSession::finish. Returns false when none runs.
  bool finishShow(bool watchedToEnd);

  /// True while a show has opened and not yet been finished.
  bool showing() const;
  /// True once an initialize() completion has been delivered.
  bool initialized() const;
  /// Load requests whose call-back has not run yet (a never-answered one stays counted).
  std::size_t pendingLoads() const;
  /// The SDK's clock: seconds ticked since construction.
  double now() const;

 private:
  std::shared_ptr<detail::Core> core_;
};

}  // namespace velto::ads
