/*
 * Checks a queue that carries work to the main thread, then a simulated rewarded-ad SDK that
 * delivers its results through that queue. The SDK tests advance time by ticking in steps, so
 * nothing waits on a real clock; a tick makes results due and a drain runs their callbacks. The
 * fixture shares one queue, one SDK and one event log, and most show tests compare the whole log,
 * so a missing, extra or misplaced event fails them. Outcomes such as fill, errors, latency and
 * how a show ends are chosen through the SDK's config before the call they affect.
 */
#include "engine/ads_sdk.h"
#include "engine/main_thread_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace velto;
using ads::RewardedAd;
using ads::SdkConfig;

// ---- MainThreadQueue -----------------------------------------------------------------

TEST(MainThreadQueue, RunsInOrderAndDefersWorkPostedWhileDraining) {
  MainThreadQueue q;
  std::vector<int> ran;
  q.post([&] { ran.push_back(1); });
  q.post([&] {
    ran.push_back(2);
    q.post([&] { ran.push_back(3); });
    EXPECT_EQ(q.drain(), 0u);  // nested drain is a no-op
  });
  // The count covers what was waiting when the drain began: the two outer functions. The one
  // posted from inside stays pending for the next drain, so work that reposts itself cannot hold a
  // drain forever.
  EXPECT_EQ(q.drain(), 2u);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(q.pending(), 1u);
  EXPECT_EQ(q.drain(), 1u);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));

  // A throwing function loses nothing behind it.
  q.post([] { throw std::runtime_error("boom"); });
  q.post([&] { ran.push_back(4); });
  EXPECT_THROW(q.drain(), std::runtime_error);
  // The throwing function has already left the queue, so this drain runs just the one behind it
  // and does not throw again.
  EXPECT_EQ(q.drain(), 1u);
  EXPECT_EQ(ran.back(), 4);
}

TEST(MainThreadQueue, KeepsEveryPostFromConcurrentThreadsInPerThreadOrder) {
  MainThreadQueue q;
  constexpr int kThreads = 4, kPosts = 2000;
  // Sized before the threads start. The inner vectors are filled by the posted functions, which
  // run in drains on this thread, so they need no lock.
  std::vector<std::vector<int>> seen(kThreads);
  std::atomic<int> done{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([&, t] {
      for (int i = 0; i < kPosts; ++i) q.post([&seen, t, i] { seen[t].push_back(i); });
      // Counted after the thread's last post, so once the count reaches 4 all 8000 posts are in
      // the queue or already run.
      ++done;
    });
  while (done < kThreads) q.drain();  // drains race the posters
  for (auto& p : posters) p.join();
  // Picks up posts that arrived after the last drain of the loop above.
  q.drain();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPosts));
    for (int i = 0; i < kPosts; ++i) ASSERT_EQ(seen[t][i], i);
  }
}

// ---- Sdk -----------------------------------------------------------------------------

namespace {

constexpr double kFrame = 1.0 / 60.0;

class AdsSdk : public ::testing::Test {
 protected:
  // Declared before the SDK, which is built on it, so the queue is constructed first and destroyed
  // last.
  MainThreadQueue queue;
  ads::Sdk sdk{queue};
  std::vector<std::string> events;

  // One engine frame: the SDK ticks, the engine drains.
  void frame() {
    // Ticking first lets a result that falls due be delivered in the same frame; the other order
    // would hold it until the next one.
    sdk.tick(kFrame);
    queue.drain();
  }
  void run(double seconds) {
    // Rounding keeps floating-point error from losing a frame: 4.9 seconds gives 294. A negative
    // time gives a negative count and runs no frames.
    for (long i = 0, n = std::lround(seconds / kFrame); i < n; ++i) frame();
  }

  // The handlers write into the fixture's log, so they must not run after the fixture is gone.
  // Numbers and enum values become text, so one string comparison covers an event with its
  // payload.
  void record(RewardedAd& ad) {
    ad.onAdFullScreenContentOpened = [this] { events.push_back("opened"); };
    ad.onAdImpressionRecorded = [this] { events.push_back("impression"); };
    ad.onAdPaid = [this](const ads::AdValue& v) {
      events.push_back("paid " + std::to_string(v.valueMicros) + " " + v.currencyCode + " " +
                       std::to_string(static_cast<int>(v.precision)));
    };
    ad.onAdClicked = [this] { events.push_back("clicked"); };
    ad.onAdFullScreenContentClosed = [this] { events.push_back("closed"); };
    ad.onAdFullScreenContentFailed = [this](const ads::AdError& e) { events.push_back("failed " + e.message); };
  }
  std::function<void(const ads::Reward&)> rewardRecorder() {
    return [this](const ads::Reward& r) { events.push_back("reward " + r.type + " " + std::to_string(int(r.amount))); };
  }

  // Loads with the current config and runs one frame past its latency. Returns null if no ad came.
  // The callback writes to a local, so the answer has to arrive within that run.
  std::shared_ptr<RewardedAd> loadAd() {
    std::shared_ptr<RewardedAd> ad;
    sdk.loadRewardedAd("unit", {}, [&](std::shared_ptr<RewardedAd> a, const std::optional<ads::LoadAdError>&) { ad = a; });
    run(sdk.config().latency + kFrame);
    if (ad) record(*ad);
    return ad;
  }
};

// What a show that starts properly logs first, before any click, reward or close. The paid value
// is in micros: 1500 is 0.0015 USD.
const std::vector<std::string> kOpening = {"opened", "impression", "paid 1500 USD 1"};

std::vector<std::string> opening(std::vector<std::string> rest) {
  auto all = kOpening;
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

}  // namespace

TEST_F(AdsSdk, InitializeReportsTheAdapterMapAfterItsLatency) {
  for (bool ready : {true, false}) {
    SCOPED_TRACE(ready);
    MainThreadQueue q;
    SdkConfig cfg;
    cfg.adapterReadyAtInit = ready;
    cfg.initLatency = 0.5;
    ads::Sdk s(q, cfg);
    std::optional<ads::InitializationStatus> status;
    s.initialize([&](const ads::InitializationStatus& st) { status = st; });
    // 29 frames are about 0.483 s, still short of the 0.5 s latency. The 30th tick, below, reaches
    // it.
    for (int i = 0; i < 29; ++i) { s.tick(kFrame); q.drain(); }
    EXPECT_FALSE(status);
    s.tick(kFrame);
    EXPECT_FALSE(status) << "delivered only through the queue";
    q.drain();
    ASSERT_TRUE(status);
    EXPECT_TRUE(s.initialized());
    int mobileAds = 0, others = 0;
    // Adapters are found by part of their name, so the check does not depend on the full name. The
    // config flag is expected to decide the state of the one matching adapter; the others need
    // just a description.
    for (const auto& [name, st] : status->adapters) {
      if (name.find("MobileAds") != std::string::npos) {
        ++mobileAds;
        EXPECT_EQ(st.initializationState, ready ? ads::AdapterState::Ready : ads::AdapterState::NotReady);
      } else {
        ++others;
      }
      EXPECT_FALSE(st.description.empty());
    }
    EXPECT_EQ(mobileAds, 1);
    EXPECT_GE(others, 1);
  }
}

TEST_F(AdsSdk, LoadAnswersOnceAfterItsLatency) {
  struct Case { bool fill; std::optional<std::string> error; double latency; bool wantAd; std::optional<std::string> wantError; };
  const Case cases[] = {
      {true, std::nullopt, 1.0, true, std::nullopt},
      {false, std::nullopt, 1.0, false, std::nullopt},        // no fill: neither ad nor error
      {true, "No fill.", 2.0, false, "No fill."},             // an error wins over fill
      {true, std::nullopt, 0.0, true, std::nullopt},          // zero latency: next tick
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.latency);
    sdk.setConfig({});
    sdk.config().fill = c.fill;
    sdk.config().error = c.error;
    sdk.config().latency = c.latency;
    // Calls are counted because a no-fill answer carries neither ad nor error, and would otherwise
    // look the same as no answer.
    int calls = 0;
    std::shared_ptr<RewardedAd> ad;
    std::optional<ads::LoadAdError> error;
    sdk.loadRewardedAd("unit-1", {}, [&](std::shared_ptr<RewardedAd> a, const std::optional<ads::LoadAdError>& e) {
      ++calls, ad = a, error = e;
    });
    sdk.setConfig({});  // the request keeps the outcome it was made with
    // Stops one frame short: 59 frames for a latency of 1 second. For zero latency the count is
    // -1, so no frame runs and the answer must still be outstanding. The two frames after it cross
    // the deadline.
    run(c.latency - kFrame);
    EXPECT_EQ(calls, 0);
    run(2 * kFrame);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ad != nullptr, c.wantAd);
    if (ad) {
      EXPECT_TRUE(ad->canShowAd());
      EXPECT_EQ(ad->adUnitId(), "unit-1");
    }
    EXPECT_EQ(error.has_value(), c.wantError.has_value());
    if (error && c.wantError) {
      EXPECT_EQ(error->message, *c.wantError);
    }
    // Another 300 frames would expose a repeated answer.
    run(5);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sdk.pendingLoads(), 0u);
  }
}

TEST_F(AdsSdk, NeverAnsweredLoadStaysPendingWithoutBlockingOthers) {
  sdk.config().neverAnswer = true;
  int calls = 0;
  sdk.loadRewardedAd("unit", {}, [&](auto, const auto&) { ++calls; });
  // The load above keeps the setting it was made with; this affects later loads.
  sdk.config().neverAnswer = false;
  run(60);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(sdk.pendingLoads(), 1u);
  EXPECT_TRUE(loadAd());
  // The second load has been answered and removed, so the one still counted is the first.
  EXPECT_EQ(sdk.pendingLoads(), 1u);
}

TEST_F(AdsSdk, ShowDeliversEventsInOrder) {
  struct Case { SdkConfig::Watch watch; std::optional<std::string> showError; std::vector<std::string> want; bool showableAfter; };
  const Case cases[] = {
      {SdkConfig::Watch::Reward, std::nullopt, opening({"reward coins 10", "closed"}), false},
      {SdkConfig::Watch::Close, std::nullopt, opening({"closed"}), false},
      {SdkConfig::Watch::Reward, "Internal error.", {"failed Internal error."}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want.back());
    sdk.setConfig({});
    auto ad = loadAd();
    ASSERT_TRUE(ad);
    events.clear();
    // Set after the ad has loaded, so the show has to take these from the config as it stands
    // then, not from the load.
    sdk.config().watch = c.watch;
    sdk.config().showError = c.showError;
    ad->show(rewardRecorder());
    EXPECT_TRUE(events.empty()) << "nothing is delivered from inside show()";
    run(1);
    EXPECT_EQ(events, c.want);
    // A show that failed to open leaves the ad usable, while one that opened uses it up, with or
    // without a reward.
    EXPECT_EQ(ad->canShowAd(), c.showableAfter);
    EXPECT_FALSE(sdk.showing());
  }
}

TEST_F(AdsSdk, HeadlessShowRunsForItsDurationAndCanBeEndedEarly) {
  sdk.config().showDuration = 5.0;
  sdk.config().click = true;
  auto ad = loadAd();
  ASSERT_TRUE(ad);
  ad->show(rewardRecorder());
  // 294 frames, just short of the 5 second duration; the 12 after it bring the total to 5.1
  // seconds and let the show end by itself.
  run(4.9);
  EXPECT_EQ(events, opening({"clicked"}));
  EXPECT_TRUE(sdk.showing());
  run(0.2);
  EXPECT_EQ(events, opening({"clicked", "reward coins 10", "closed"}));

  // A second video, closed early by the front-end: no reward.
  events.clear();
  auto ad2 = loadAd();
  ASSERT_TRUE(ad2);
  ad2->show(rewardRecorder());
  run(1);
  // Reports whether there was a show to end. The second call finds none, so its true cannot add a
  // reward.
  EXPECT_TRUE(sdk.finishShow(false));
  EXPECT_FALSE(sdk.finishShow(true));
  // Runs well past the original 5 second end, to show that the early close also cancelled the
  // timed one.
  run(10);
  EXPECT_EQ(events, opening({"clicked", "closed"}));

  // Showing an ad again fails with a message.
  events.clear();
  ad2->show(rewardRecorder());
  run(1);
  EXPECT_EQ(events, (std::vector<std::string>{std::string("failed ") + ads::kErrorAlreadyShown}));
}

TEST_F(AdsSdk, PresenterDecidesHowTheShowEnds) {
  std::vector<ads::ShowSession> sessions;
  // With a presenter set, the show has no end of its own: it stays active through the 100 seconds
  // below until the session is finished. The session is copied out, and the copy still controls
  // the show.
  sdk.setPresenter([&](ads::ShowSession s) {
    events.push_back("presenter");
    sessions.push_back(s);
  });
  auto ad = loadAd();
  ASSERT_TRUE(ad);
  ad->show(rewardRecorder());
  run(100);
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(events, opening({"presenter"}));
  const auto& s = sessions[0];
  EXPECT_TRUE(s.active());
  EXPECT_EQ(s.adUnitId(), "unit");
  s.click();
  // The first finish settles the result; the one after it is ignored, so there is one reward and
  // one close.
  s.finish(true);
  s.finish(false);
  EXPECT_FALSE(s.active());
  run(1);
  EXPECT_EQ(events, opening({"presenter", "clicked", "reward coins 10", "closed"}));
}

TEST_F(AdsSdk, OffThreadCallbacksRunOnlyWhenTheMainThreadDrains) {
  sdk.config().offThread = true;
  const auto mainThread = std::this_thread::get_id();
  std::vector<std::thread::id> ranOn;
  std::shared_ptr<RewardedAd> ad;
  sdk.loadRewardedAd("unit", {}, [&](std::shared_ptr<RewardedAd> a, const auto&) {
    ranOn.push_back(std::this_thread::get_id());
    ad = a;
  });
  sdk.tick(1.0);
  EXPECT_TRUE(ranOn.empty());
  // Read straight after the tick, so the result has to be in the queue by the time tick returns,
  // even when it is posted off the main thread.
  EXPECT_EQ(queue.pending(), 1u);
  queue.drain();
  ASSERT_TRUE(ad);

  ad->onAdFullScreenContentOpened = [&] { ranOn.push_back(std::this_thread::get_id()); };
  ad->onAdFullScreenContentClosed = [&] { ranOn.push_back(std::this_thread::get_id()); };
  ad->show([&](const ads::Reward&) { ranOn.push_back(std::this_thread::get_id()); });
  sdk.tick(kFrame);
  EXPECT_EQ(ranOn.size(), 1u);
  // Impression and paid are queued although this test gives them no handler. That is why five
  // entries add just three thread ids to the one from the load.
  EXPECT_EQ(queue.pending(), 5u);  // opened, impression, paid, reward, closed
  queue.drain();
  ASSERT_EQ(ranOn.size(), 4u);
  for (auto id : ranOn) EXPECT_EQ(id, mainThread);
}

TEST_F(AdsSdk, DestroyCancelsPendingResults) {
  // Mid-show: the rest of the show never arrives.
  sdk.config().showDuration = 5.0;
  auto ad = loadAd();
  ASSERT_TRUE(ad);
  ad->show(rewardRecorder());
  run(1);
  ad->destroy();
  EXPECT_FALSE(sdk.showing());
  EXPECT_FALSE(ad->canShowAd());
  run(10);
  // The opening events were delivered during the first second; the reward and close due at 5
  // seconds must not follow.
  EXPECT_EQ(events, kOpening);

  // Already queued but not yet drained: dropped too.
  events.clear();
  sdk.config().showDuration = 0.0;
  auto ad2 = loadAd();
  ASSERT_TRUE(ad2);
  ad2->show(rewardRecorder());
  sdk.tick(kFrame);
  // Makes sure there is something to drop; with an empty queue the check below would pass without
  // testing anything.
  ASSERT_GT(queue.pending(), 0u);
  ad2->destroy();
  queue.drain();
  EXPECT_TRUE(events.empty());

  // The SDK itself going away drops loads in flight and results already queued.
  auto owned = std::make_unique<ads::Sdk>(queue);
  std::shared_ptr<RewardedAd> kept;
  int calls = 0;
  owned->loadRewardedAd("unit", {}, [&](std::shared_ptr<RewardedAd> a, const auto&) { ++calls, kept = a; });
  // Leaves the first load's result in the queue, while the second load, made after this tick, is
  // still in flight when the SDK goes.
  owned->tick(1.0);  // queued, not drained
  owned->loadRewardedAd("unit", {}, [&](auto, const auto&) { ++calls; });
  owned.reset();
  // The queue outlives this SDK, so entries it left behind must do nothing when they are run.
  queue.drain();
  EXPECT_EQ(calls, 0);
}
