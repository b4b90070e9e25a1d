/*
 * One shared Core holds the clock, the configuration, the sorted list of timed entries and the
 * single running show; Sdk, RewardedAd and ShowSession are handles that forward to it. Calls such
 * as load and show only schedule entries. A tick moves the clock, takes out the entries that are
 * due, gathers their functions in a batch and posts them to the queue in that order. Sdk owns the
 * Core, while ads, sessions and scheduled call-backs hold weak pointers to it, so what is still
 * queued after the Sdk is gone does nothing.
 */
#include "engine/ads_sdk.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace velto::ads {

namespace {

// Tick sums of 1/60 s drift below exact multiples; a due time within this much counts as reached.
constexpr double kTimeEpsilon = 1e-9;

// A bad latency thus means due now, and a bad tick leaves the clock where it is. A NaN let into
// the clock would make every due comparison false, and nothing would be delivered again.
double sanitize(double seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0; }

}  // namespace

namespace detail {

class Core : public std::enable_shared_from_this<Core> {
 public:
  Core(MainThreadQueue& q, SdkConfig c) : queue(q), config(std::move(c)) {}

  MainThreadQueue& queue;
  SdkConfig config;
  Sdk::Presenter presenter;
  double now = 0;
  bool initialized = false;
  std::size_t pendingLoads = 0;

  void initialize(Sdk::InitCallback onComplete);
  void load(const std::string& adUnitId, Sdk::LoadCallback onLoaded);
  void tick(double dt);
  void show(const std::shared_ptr<RewardedAd>& ad, std::function<void(const Reward&)> onReward);
  void destroy(RewardedAd& ad);
  bool endShow(std::uint64_t showId, bool watched, double at);
  bool click(std::uint64_t showId);
  // Id 0 means no show. Without the first test a default-made session would match an idle active_,
  // as both hold 0.
  bool showActive(std::uint64_t showId) const { return showId != 0 && active_.showId == showId; }
  std::uint64_t activeShowId() const { return active_.showId; }

 private:
  enum class Kind { Deliver, EndShow };
  struct Entry {
    double due = 0;
    std::uint64_t adId = 0;  // 0: not tied to an ad (init, load)
    Kind kind = Kind::Deliver;
    std::uint64_t showId = 0;  // EndShow
    bool watched = false;      // EndShow
    std::function<void()> fn;  // Deliver: posted to the queue as it is
  };
  // Holding the ad here keeps it alive for the whole show, even if the caller drops its own
  // pointer.
  struct ActiveShow {
    std::uint64_t showId = 0;
    std::shared_ptr<RewardedAd> ad;
    std::function<void(const Reward&)> onReward;
  };

  // Entries stay sorted by due time; equal times keep scheduling order.
  void schedule(Entry e) {
    // upper_bound lands after entries with an equal due time. With lower_bound, the opened,
    // impression and paid events, all due at the same now, would come out reversed.
    auto at = std::upper_bound(entries_.begin(), entries_.end(), e.due,
                               [](double due, const Entry& x) { return due < x.due; });
    entries_.insert(at, std::move(e));
  }
  void deliver(double due, std::uint64_t adId, std::function<void()> fn) {
    schedule(Entry{due, adId, Kind::Deliver, 0, false, std::move(fn)});
  }
  // An ad event: dropped at delivery if the ad was destroyed or the SDK is gone by then.
  template <class F>
  void adEvent(double due, const std::shared_ptr<RewardedAd>& ad, F&& f) {
    // destroyed_ is tested when the queue runs the function, because destroy() can erase only
    // entries still in the list, not functions already posted.
    deliver(due, ad->id_, [weak = weak_from_this(), ad, f = std::forward<F>(f)] {
      if (weak.expired() || ad->destroyed_) return;
      f(*ad);
    });
  }
  void flush();

  std::vector<Entry> entries_;
  std::vector<std::function<void()>> batch_;  // reused: a quiet tick does not allocate
  ActiveShow active_;
  std::uint64_t nextAdId_ = 1;
  std::uint64_t nextShowId_ = 1;
};

void Core::initialize(Sdk::InitCallback onComplete) {
  if (!onComplete) return;
  InitializationStatus status;
  auto entry = [](bool ready) { return AdapterStatus{ready ? AdapterState::Ready : AdapterState::NotReady, ready ? "Ready" : "Timeout"}; };
  status.adapters.emplace(kMobileAdsAdapterClass, entry(config.adapterReadyAtInit));
  status.adapters.emplace(kMediationAdapterClass, entry(config.mediationAdapterReady));
  // Until a first completion has run, each call waits the full latency; after that a call is due
  // at once, but still goes out with the next tick.
  const double due = now + (initialized ? 0.0 : sanitize(config.initLatency));
  deliver(due, 0, [weak = weak_from_this(), cb = std::move(onComplete), status = std::move(status)] {
    auto core = weak.lock();
    if (!core) return;
    core->initialized = true;
    cb(status);
  });
}

void Core::load(const std::string& adUnitId, Sdk::LoadCallback onLoaded) {
  if (!onLoaded) return;
  ++pendingLoads;
  if (config.neverAnswer) return;
  std::shared_ptr<RewardedAd> ad;
  std::optional<LoadAdError> error;
  if (config.error)
    error = LoadAdError{*config.error};
  else if (config.fill)
    ad = std::make_shared<RewardedAd>(RewardedAd::Key{}, weak_from_this(), nextAdId_++, adUnitId);
  // Ad id 0 keeps this entry out of reach of destroy(), as real ids start at 1. The count drops
  // before the call-back runs, so one that reads it or loads again finds its own request settled.
  deliver(now + sanitize(config.latency), 0,
          [weak = weak_from_this(), cb = std::move(onLoaded), ad = std::move(ad), error = std::move(error)] {
            auto core = weak.lock();
            if (!core) return;
            --core->pendingLoads;
            cb(ad, error);
          });
}

void Core::show(const std::shared_ptr<RewardedAd>& ad, std::function<void(const Reward&)> onReward) {
  if (ad->destroyed_) return;
  // Failures are scheduled like other events, so the caller's handler does not run inside show().
  auto fail = [&](std::string message) {
    adEvent(now, ad, [error = AdError{std::move(message)}](RewardedAd& a) {
      if (a.onAdFullScreenContentFailed) a.onAdFullScreenContentFailed(error);
    });
  };
  // The order picks the message: an ad shown again while still on screen reports that it was
  // already shown. The two checks below leave shown_ false, so the ad can be tried again later.
  if (ad->shown_) return fail(kErrorAlreadyShown);
  if (active_.showId != 0) return fail(kErrorAnotherShowing);
  if (config.showError) return fail(*config.showError);

  ad->shown_ = true;
  active_ = ActiveShow{nextShowId_++, ad, std::move(onReward)};
  adEvent(now, ad, [](RewardedAd& a) { if (a.onAdFullScreenContentOpened) a.onAdFullScreenContentOpened(); });
  adEvent(now, ad, [](RewardedAd& a) { if (a.onAdImpressionRecorded) a.onAdImpressionRecorded(); });
  adEvent(now, ad, [value = AdValue{kPaidValueMicros, kPaidCurrencyCode, PrecisionType::Estimated}](RewardedAd& a) {
    if (a.onAdPaid) a.onAdPaid(value);
  });
  if (presenter) {
    ShowSession session;
    session.core_ = weak_from_this();
    session.showId_ = active_.showId;
    session.adUnitId_ = ad->adUnitId_;
    session.reward_ = Reward{kRewardType, kRewardAmount};
    // The presenter is copied, so replacing it later does not affect this show. The session is
    // asked again at delivery because the show may have been finished, or its ad destroyed, since
    // it was scheduled.
    deliver(now, ad->id_, [presenter = presenter, session = std::move(session)] {
      if (session.active()) presenter(session);
    });
    return;
  }
  // The click is scheduled before the end, so with a duration of 0 the order is still opened,
  // impression, paid, clicked, reward, closed.
  if (config.click) click(active_.showId);
  schedule(Entry{now + sanitize(config.showDuration), ad->id_, Kind::EndShow, active_.showId,
                 config.watch == SdkConfig::Watch::Reward, {}});
}

// Both the timed end and an explicit finish come here. The timed end passes its own due time as
// `at`: if a tick takes the clock to 1.5, an end due at 1.0 still gets its reward and close in
// ahead of an entry due at 1.2.
bool Core::endShow(std::uint64_t showId, bool watched, double at) {
  if (!showActive(showId)) return false;
  ActiveShow ended = std::move(active_);
  // The move copies the id and leaves it behind, so without this reset the show would still count
  // as running and block the next one.
  active_ = {};
  // A show finished early still has its timed end in the list; this drops it.
  std::erase_if(entries_, [&](const Entry& e) { return e.kind == Kind::EndShow && e.showId == showId; });
  if (watched) {
    adEvent(at, ended.ad, [cb = std::move(ended.onReward)](RewardedAd&) {
      if (cb) cb(Reward{kRewardType, kRewardAmount});
    });
  }
  adEvent(at, ended.ad, [](RewardedAd& a) { if (a.onAdFullScreenContentClosed) a.onAdFullScreenContentClosed(); });
  return true;
}

bool Core::click(std::uint64_t showId) {
  if (!showActive(showId)) return false;
  adEvent(now, active_.ad, [](RewardedAd& a) { if (a.onAdClicked) a.onAdClicked(); });
  return true;
}

void Core::destroy(RewardedAd& ad) {
  if (ad.destroyed_) return;
  ad.destroyed_ = true;
  std::erase_if(entries_, [&](const Entry& e) { return e.adId == ad.id_; });
  // Clearing the show without scheduling a closed event ends it silently and lets another ad open
  // at once.
  if (active_.ad.get() == &ad) active_ = {};
}

void Core::tick(double dt) {
  now += sanitize(dt);
  while (!entries_.empty() && entries_.front().due <= now + kTimeEpsilon) {
    // The entry is moved out and erased first because endShow inserts into and erases from
    // entries_, which would invalidate a reference to the front.
    Entry e = std::move(entries_.front());
    entries_.erase(entries_.begin());
    if (e.kind == Kind::EndShow)
      endShow(e.showId, e.watched, e.due);  // schedules reward/closed at e.due: picked up by this loop
    else
      batch_.push_back(std::move(e.fn));
  }
  flush();
}

void Core::flush() {
  if (batch_.empty()) return;
  auto postAll = [this] {
    for (auto& fn : batch_) queue.post(std::move(fn));
  };
  bool posted = false;
  if (config.offThread) {
    // Stands in for the platform SDK's own thread. Joined before returning, so tick() is
    // still deterministic: everything due is in the queue when tick() returns.
    try {
      // batch_ needs no lock, since this thread waits in join while the worker reads it. If the
      // thread cannot start, postAll has not run, so posting below does not deliver twice.
      std::thread worker(postAll);
      worker.join();
      posted = true;
    } catch (const std::system_error&) {
      // No thread to be had: deliver from here rather than lose the call-backs.
    }
  }
  if (!posted) postAll();
  batch_.clear();
}

}  // namespace detail

// ---- RewardedAd --------------------------------------------------------------------------

RewardedAd::RewardedAd(Key, std::weak_ptr<detail::Core> core, std::uint64_t id, std::string adUnitId)
    : core_(std::move(core)), id_(id), adUnitId_(std::move(adUnitId)) {}

bool RewardedAd::canShowAd() const { return !destroyed_ && !shown_ && !core_.expired(); }

void RewardedAd::show(std::function<void(const Reward&)> onUserEarnedReward) {
  auto core = core_.lock();
  if (!core) return;
  // The SDK keeps the ad alive while its events are pending, even if the caller lets go.
  // Ads come only from the SDK's make_shared, so shared_from_this cannot fail.
  core->show(shared_from_this(), std::move(onUserEarnedReward));
}

void RewardedAd::destroy() {
  if (auto core = core_.lock())
    core->destroy(*this);
  else
    destroyed_ = true;
}

// ---- ShowSession -------------------------------------------------------------------------

void ShowSession::finish(bool watchedToEnd) const {
  if (auto core = core_.lock()) core->endShow(showId_, watchedToEnd, core->now);
}

void ShowSession::click() const {
  if (auto core = core_.lock()) core->click(showId_);
}

bool ShowSession::active() const {
  auto core = core_.lock();
  return core && core->showActive(showId_);
}

// ---- Sdk ---------------------------------------------------------------------------------

Sdk::Sdk(MainThreadQueue& queue, SdkConfig config)
    : core_(std::make_shared<detail::Core>(queue, std::move(config))) {}

Sdk::~Sdk() = default;

void Sdk::initialize(InitCallback onComplete) { core_->initialize(std::move(onComplete)); }

void Sdk::loadRewardedAd(const std::string& adUnitId, const AdRequest&, LoadCallback onLoaded) {
  core_->load(adUnitId, std::move(onLoaded));
}

void Sdk::tick(double dtSeconds) { core_->tick(dtSeconds); }

const SdkConfig& Sdk::config() const { return core_->config; }
SdkConfig& Sdk::config() { return core_->config; }
void Sdk::setConfig(SdkConfig config) { core_->config = std::move(config); }

void Sdk::setPresenter(Presenter presenter) { core_->presenter = std::move(presenter); }

// With no show running the id is 0, which endShow rejects, giving false.
bool Sdk::finishShow(bool watchedToEnd) { return core_->endShow(core_->activeShowId(), watchedToEnd, core_->now); }

bool Sdk::showing() const { return core_->activeShowId() != 0; }
bool Sdk::initialized() const { return core_->initialized; }
std::size_t Sdk::pendingLoads() const { return core_->pendingLoads; }
double Sdk::now() const { return core_->now; }

}  // namespace velto::ads
