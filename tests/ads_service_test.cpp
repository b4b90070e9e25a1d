// The rewarded-video service on the simulated SDK, driven through a real engine: start-up,
// the load gate, the one pending reward call-back, failures, off-thread delivery, survival
// across scene loads and a headless automation run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/ads_sdk.h"
#include "engine/automation.h"
#include "engine/class_builder.h"
#include "engine/device.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/main_thread_queue.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "game/ads/AdmobAdsManager.h"
#include "game/ads/RewardedVideoPanel.h"
#include "scenes/ads_service.h"
#include "scenes/ads_settings.h"

using namespace velto;
using game::AdLoadingStatus;
using game::AdmobAdsManager;
using game::AdType;

namespace {

// Tests compare these with whole log lines, through the log's own count or by string equality, so
// a change to the service's wording, down to a full stop, has to be repeated here.
constexpr const char* kScene = "AdsTestScene";
constexpr const char* kPanelScene = "AdsPanelTestScene";
constexpr const char* kLoadRequest = "ZW >> Admob:rad:LoadRequest";
constexpr const char* kShowCall = "ZW >> Admob:rad:ShowCall";
constexpr const char* kNoInventory = "ZW >> Admob: Rewarded Ad No Inventory.";
constexpr const char* kGiveToUser = "ZW >> give reward to user after watching Rewarded Ad";

// A file-level flag because the scene builder below captures nothing, so a test has no other way
// to reach into the build. A test that sets it has to clear it again, or later engines in the same
// process would build with production ids.
bool gProductionIds = false;  // next AdsTestScene build turns test ads off

// Registered during static initialisation, so the scene name is known before any test loads it.
// The flag is read on every build of the scene, not once at registration, which lets one test
// build the scene both ways.
const SceneRegistrar sceneReg{{kScene, 910, [](Engine& e) {
                                 scenes::addAdService(e);
                                 if (gProductionIds)
                                   e.sceneRoot().findChild(scenes::kAdServiceObjectName)->get<AdmobAdsManager>()->enableTestAds = false;
                               }}};

// A screen that hands the service a reward call-back.
class AdRewardProbe : public Behaviour<AdRewardProbe> {
  // A class needs this declaration, its reflect function and the registration below before a
  // script can reach it by name. The headless test relies on that to pass Reward as a call-back
  // and to read hits back.
  VELTO_CLASS(AdRewardProbe)
 public:
  int hits = 0;
  void Reward() { ++hits; }
  static void reflect(ClassBuilder<AdRewardProbe>& c) {
    c.field("hits", &AdRewardProbe::hits).op("Reward", &AdRewardProbe::Reward);
  }
};
VELTO_REGISTER(AdRewardProbe)

const SceneRegistrar panelReg{{kPanelScene, 911, [](Engine& e) {
                                 // The same service as in the plain scene, plus a panel and a
                                 // probe, so a script can drive the whole path from a button to a
                                 // reward. The Loading object is made first because the panel is
                                 // handed a pointer to it.
                                 scenes::addAdService(e);
                                 GameObject* loading = e.create("Loading");
                                 auto* panel = e.create("Panel")->add<game::RewardedVideoPanel>();
                                 panel->Loading = loading;
                                 e.create("Probe")->add<AdRewardProbe>();
                               }}};

// Owns the single engine of a test. Tests that go through several cases call start again for each
// one, which also begins a fresh log, so counts of lines start from zero in every case.
class AdService : public ::testing::Test {
 protected:
  std::unique_ptr<Engine> e;

  // Builds an engine and loads the scene in it. Logging and the SDK configuration are set before
  // the load, so the service's first lines are kept and its start-up already meets the configured
  // SDK. The ASSERT returns from this helper alone; a failure here does not stop the calling test.
  void start(ads::SdkConfig cfg = {}, int memoryMb = 4096, const char* scene = kScene) {
    EngineConfig c;
    c.memoryMb = memoryMb;
    // Without this, the assignment below would construct the new engine while the old one was
    // still alive, since make_unique runs before the old pointer is released.
    e.reset();  // one engine at a time
    e = std::make_unique<Engine>(c);
    e->log.keep = true;
    e->log.toStderr = false;
    e->adsSdk().setConfig(cfg);
    ASSERT_TRUE(e->loadSceneNow(scene));
  }
  // SDK start-up (0.5 s) and one load (1 s by default) fit well inside 2 s.
  void startLoaded(ads::SdkConfig cfg = {}) {
    start(cfg);
    run(2.0);
    ASSERT_EQ(AdmobAdsManager::current()->rAdStatus, AdLoadingStatus::Loaded);
  }
  // Turns seconds into whole frames of 1/60 s, so 0.1 gives 6 frames and 1.1 gives 66. Rounding
  // rather than truncating keeps a product that lands just under a whole number from losing a
  // frame.
  void run(double seconds) {
    for (long i = 0, n = std::lround(seconds * 60); i < n; ++i) e->frame(1.0 / 60);
  }
  AdmobAdsManager& svc() { return *AdmobAdsManager::current(); }
  int count(const std::string& line) const { return e->log.count(line); }
  /// Kept log lines from the first one equal to `from` on.
  std::vector<std::string> linesFrom(const std::string& from) const {
    // Once the first match is stored the list is no longer empty, so each later line is taken
    // whatever its text. Comparing the result with a list therefore also catches extra lines at
    // the end. If the line was not logged, the result is empty.
    std::vector<std::string> out;
    for (auto& l : e->log.entries)
      if (!out.empty() || l.text == from) out.push_back(l.text);
    return out;
  }
  // Frame of the match number nth, counted from zero, so 1 means the second occurrence. The
  // countdown sits behind the text comparison and moves on matches alone. A missing line gives 0,
  // which a caller must rule out before it trusts a difference between two frames.
  uint64_t frameOf(const std::string& line, int nth = 0) const {
    for (auto& l : e->log.entries)
      if (l.text == line && nth-- == 0) return l.frame;
    return 0;
  }
};

}  // namespace

// The threshold itself counts as too little memory: 1024 turns ads off and 1025 turns them on.
// With ads off the service starts no load, and a show request neither logs the show call nor runs
// its call-back.
TEST_F(AdService, MemoryAbove1024MbTurnsAdsOn) {
  struct Case { int mb; AdType status; const char* line; };
  const Case cases[] = {
      {1024, AdType::NoAds, "ZW >> System Memory is less than or equal to 1024, Not Showing Ads"},
      {1025, AdType::Ads, "ZW >> System Memory is greater than 1024, Showing Ads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mb);
    start({}, c.mb);
    EXPECT_EQ(AdmobAdsManager::current()->adsStatus, c.status);
    EXPECT_EQ(count(c.line), 1);
    EXPECT_TRUE(e->device.screenNeverSleeps);
    // Long enough for SDK start-up and a load, so a missing request in the 1024 case is a decision
    // of the service and not a matter of timing.
    run(2.0);
    const bool on = c.status == AdType::Ads;
    EXPECT_EQ(count(kLoadRequest), on ? 1 : 0);
    int hits = 0;
    svc().ShowRewardedVideo([&] { ++hits; });
    run(0.1);
    EXPECT_EQ(count(kShowCall), on ? 1 : 0);
    EXPECT_EQ(hits, on ? 1 : 0);
  }
}

// The third case has the mediation adapter ready and the mobile ads adapter not, which shows that
// one ready adapter is not enough: no consent line and no load follow.
TEST_F(AdService, NothingLoadsUntilTheMobileAdsAdapterIsReady) {
  const std::string mobileAds = ads::kMobileAdsAdapterClass;
  const std::string other = ads::kMediationAdapterClass;
  struct Case { bool mobileAdsReady; bool enableRewarded; int loadsAtReady; std::vector<std::string> lines; };
  const Case cases[] = {
      {true, true, 1,
       {"ZW >> Admob:Initialized", "ZW >> Adapter: " + mobileAds + " is initialized.", "ZW >> Admob consent is send",
        kLoadRequest, "ZW >> Adapter: " + other + " is initialized."}},
      {true, false, 0,
       {"ZW >> Admob:Initialized", "ZW >> Adapter: " + mobileAds + " is initialized.", "ZW >> Admob consent is send",
        "ZW >> Adapter: " + other + " is initialized."}},
      {false, true, 0,
       {"ZW >> Admob:Initialized", "ZW >> Adapter: Timeout not ready.Name=" + mobileAds,
        "ZW >> Adapter: " + other + " is initialized."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mobileAdsReady << c.enableRewarded);
    ads::SdkConfig cfg;
    cfg.adapterReadyAtInit = c.mobileAdsReady;
    start(cfg);
    // Changed after the scene is built but before the SDK reports ready at 0.5 s, which is when
    // the service consults it.
    svc().enableRewardedAds = c.enableRewarded;
    run(0.1);  // SDK still starting: an explicit request goes nowhere
    svc().LoadRewardedVideo();
    EXPECT_EQ(e->adsSdk().pendingLoads(), 0u);
    // Brings the clock to 1.1 s: past start-up at 0.5 s, but short of 1.5 s, when a load begun at
    // start-up would finish.
    run(1.0);
    EXPECT_EQ(linesFrom("ZW >> Admob:Initialized"), c.lines);
    EXPECT_EQ(svc().isAdmobInitialized, c.mobileAdsReady);
    EXPECT_EQ(count(kLoadRequest), c.loadsAtReady);
    // The flag governs the automatic load, not an explicit one. In the second case this call
    // raises the count from 0 to 1; in the first a load is still under way, so the call is ignored
    // and the count stays 1.
    svc().LoadRewardedVideo();
    EXPECT_EQ(count(kLoadRequest), c.mobileAdsReady ? 1 : 0);
    // No video has loaded yet, still the show call is logged once the service is initialised. That
    // line marks an accepted request, not a video on the screen.
    svc().ShowRewardedVideo([] {});
    EXPECT_EQ(count(kShowCall), c.mobileAdsReady ? 1 : 0);
  }
}

TEST_F(AdService, LoadsTheTestOrTheProductionUnit) {
  for (bool production : {false, true}) {
    // Cleared right after the build, before the expectation. A failed ASSERT inside startLoaded
    // returns to this point, so the flag is cleared in that case too.
    gProductionIds = production;
    startLoaded();
    gProductionIds = false;
    EXPECT_EQ(svc().rewardedAd->adUnitId(),
              production ? scenes::kAdsSettings.androidRewardedAdId : scenes::kAdsSettings.testRewardedAdId);
  }
}

// The service holds one call-back, and a newer request replaces the stored one even when it cannot
// show anything itself. In both orders b is rewarded once and a is dropped.
TEST_F(AdService, OnlyTheLatestRequestsCallBackRuns) {
  // Second request while the first one's video is being shown, or first request finding
  // nothing loaded and the second one showing the video.
  for (bool firstFindsNothing : {false, true}) {
    SCOPED_TRACE(firstFindsNothing);
    int a = 0, b = 0;
    if (firstFindsNothing) {
      start();
      run(0.6);  // SDK ready, load under way
      ASSERT_EQ(AdmobAdsManager::current()->rAdStatus, AdLoadingStatus::Loading);
      // Nothing is loaded yet, so this request just stores its call-back. The load ends near 1.5
      // s, and the wait below reaches 2.1 s, when the second request can show the video.
      svc().ShowRewardedVideo([&] { ++a; });
      EXPECT_EQ(count(kNoInventory), 1);
      run(1.5);
      svc().ShowRewardedVideo([&] { ++b; });
    } else {
      startLoaded();
      svc().ShowRewardedVideo([&] { ++a; });
      svc().ShowRewardedVideo([&] { ++b; });
      EXPECT_EQ(count(kNoInventory), 1);  // the video is already on its way to the screen
    }
    run(0.1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(count(kGiveToUser), 1);
  }
}

TEST_F(AdService, WatchedVideoLogsEveryEventAndRequestsTheNext) {
  ads::SdkConfig cfg;
  // A click is an optional event of the simulated SDK; without it the click line in the expected
  // list would be absent.
  cfg.click = true;
  startLoaded(cfg);
  int hits = 0;
  svc().ShowRewardedVideo([&] { ++hits; });
  run(0.1);
  EXPECT_EQ(hits, 1);
  const std::vector<std::string> expected = {
      kShowCall,
      "ZW >> Admob: Rewarded Ad WillDisplay.",
      "ZW >> Admob: Rewarded Ad opening.",
      "ZW >> Admob: Rewarded Ad recorded an impression.",
      "Rewarded ad received a paid event. (currency: USD, value: 1500",
      "ZW >> Admob: Rewarded Ad recorded a click.",
      kGiveToUser,
      "ZW >> Admob: Rewarded Ad closed.",
      kLoadRequest,
      "ZW >> Admob: Rewarded Ad Destroyed.",  // the shown video goes before the new request
  };
  EXPECT_EQ(linesFrom(kShowCall), expected);
  EXPECT_EQ(AdmobAdsManager::current()->rAdStatus, AdLoadingStatus::Loading);
  // The next video takes 1 s to load. The 0.1 s run above was too short for it, which is why the
  // status there is still Loading.
  run(1.1);
  EXPECT_TRUE(svc().IsRewardedAdReady());
}

TEST_F(AdService, VideoClosedEarlyRewardsNothingAndLoadsAtOnce) {
  ads::SdkConfig cfg;
  cfg.watch = ads::SdkConfig::Watch::Close;
  startLoaded(cfg);
  int hits = 0;
  svc().ShowRewardedVideo([&] { ++hits; });
  run(0.1);
  EXPECT_EQ(hits, 0);
  EXPECT_EQ(count(kGiveToUser), 0);
  ASSERT_EQ(count(kLoadRequest), 2);
  // Index 1 picks the second request, as the first belongs to start-up. Equal frame numbers show
  // that closing the video starts the next load within the same frame, without a timer.
  EXPECT_EQ(frameOf(kLoadRequest, 1), frameOf("ZW >> Admob: Rewarded Ad closed."));
  EXPECT_EQ(AdmobAdsManager::current()->rAdStatus, AdLoadingStatus::Loading);
  EXPECT_EQ(e->adsSdk().pendingLoads(), 1u);
}

// Being offline is checked before the call-back is stored. The second request leaves no show-call
// line and does not displace a, which is rewarded when the running video ends.
TEST_F(AdService, OfflineRequestKeepsThePendingCallBack) {
  ads::SdkConfig cfg;
  // Keeps the video running for 2 s, so the network can drop at 0.5 s, in the middle of it.
  cfg.showDuration = 2.0;
  startLoaded(cfg);
  int a = 0, b = 0;
  svc().ShowRewardedVideo([&] { ++a; });
  run(0.5);
  e->device.network = Reachability::None;
  svc().ShowRewardedVideo([&] { ++b; });
  EXPECT_EQ(count(kShowCall), 1);
  run(2.0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  // Offline the closed video starts no load; carrier data is reachable again.
  EXPECT_EQ(count(kLoadRequest), 1);
  e->device.network = Reachability::Carrier;
  // With the network back, this request finds no video, logs that and starts the load which was
  // skipped when the video closed.
  svc().ShowRewardedVideo([&] { ++b; });
  EXPECT_EQ(count(kNoInventory), 1);
  EXPECT_EQ(count(kLoadRequest), 2);
}

// A failure with an error text and one without take different log lines but end in the same state.
// Ten idle seconds bring no retry; a show request is what starts the next load.
TEST_F(AdService, FailedLoadIsNotRetriedUntilTheNextShowRequest) {
  struct Case { bool fill; std::optional<std::string> error; const char* line; };
  const Case cases[] = {
      {true, "No fill from the network", "ZW >> Admob: Rewarded Ad failed to load with error: No fill from the network"},
      {false, std::nullopt, "ZW >> Admob: Rewarded Ad failed to load."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ads::SdkConfig cfg;
    cfg.fill = c.fill;
    cfg.error = c.error;
    start(cfg);
    run(2.0);
    EXPECT_EQ(count(c.line), 1);
    EXPECT_EQ(AdmobAdsManager::current()->rAdStatus, AdLoadingStatus::NoInventory);
    run(10.0);
    EXPECT_EQ(count(kLoadRequest), 1);
    // The SDK works again from here on, so the second load, started by the show request below, can
    // succeed.
    e->adsSdk().setConfig({});
    int hits = 0;
    svc().ShowRewardedVideo([&] { ++hits; });
    EXPECT_EQ(count(kNoInventory), 1);
    EXPECT_EQ(count(kLoadRequest), 2);
    EXPECT_EQ(AdmobAdsManager::current()->rAdStatus, AdLoadingStatus::Loading);
    run(1.5);
    EXPECT_EQ(AdmobAdsManager::current()->rAdStatus, AdLoadingStatus::Loaded);
    EXPECT_EQ(hits, 0);  // the stored call-back waits for a show
  }
}

TEST_F(AdService, LoadThatNeverAnswersBlocksFurtherLoads) {
  ads::SdkConfig cfg;
  cfg.neverAnswer = true;
  start(cfg);
  run(60.0);
  // The new configuration does not answer the load already outstanding. The service still counts
  // it as loading, so neither the explicit load nor the show request may start another.
  e->adsSdk().setConfig({});
  svc().LoadRewardedVideo();
  svc().ShowRewardedVideo([] {});
  run(5.0);
  EXPECT_EQ(count(kNoInventory), 1);
  EXPECT_EQ(count(kLoadRequest), 1);
  EXPECT_EQ(AdmobAdsManager::current()->rAdStatus, AdLoadingStatus::Loading);
  EXPECT_EQ(e->adsSdk().pendingLoads(), 1u);
}

// A failed show does not use up the video: the status stays Loaded, no new request is made, and
// the same video plays once the error is removed.
TEST_F(AdService, ShowFailureOnlyLogsAndKeepsTheVideo) {
  ads::SdkConfig cfg;
  cfg.showError = "Internal error";
  startLoaded(cfg);
  int hits = 0;
  svc().ShowRewardedVideo([&] { ++hits; });
  run(0.1);
  EXPECT_EQ(count("ZW >> Admob: Rewarded Ad failed to show with error: Internal error"), 1);
  EXPECT_EQ(AdmobAdsManager::current()->rAdStatus, AdLoadingStatus::Loaded);
  EXPECT_TRUE(svc().IsRewardedAdReady());
  EXPECT_EQ(count(kLoadRequest), 1);
  // Edits the live configuration in place, so the other settings stay as they were.
  e->adsSdk().config().showError.reset();
  svc().ShowRewardedVideo([&] { ++hits; });
  run(0.1);
  EXPECT_EQ(hits, 1);
}

TEST_F(AdService, OffThreadCallBacksReachTheServiceOnTheNextFrame) {
  ads::SdkConfig cfg;
  cfg.offThread = true;
  start(cfg);
  // Bounded, like the second loop, so a service that stops progressing fails the ASSERT after it
  // instead of hanging the run. Start-up needs about 30 of the 60 frames.
  for (int i = 0; i < 60 && AdmobAdsManager::current()->rAdStatus != AdLoadingStatus::Loading; ++i) e->frame(1.0 / 60);
  ASSERT_EQ(AdmobAdsManager::current()->rAdStatus, AdLoadingStatus::Loading);
  // The frame whose SDK tick posts the load result leaves the service untouched.
  int frames = 0;
  while (e->mainQueue.pending() == 0 && frames++ < 120) e->frame(1.0 / 60);
  ASSERT_GT(e->mainQueue.pending(), 0u);
  EXPECT_EQ(AdmobAdsManager::current()->rAdStatus, AdLoadingStatus::Loading);
  EXPECT_FALSE(svc().rewardedAd);
  e->frame(1.0 / 60);
  EXPECT_EQ(AdmobAdsManager::current()->rAdStatus, AdLoadingStatus::Loaded);

  int hits = 0;
  // The reward takes the same detour as the load result: posted by the SDK in one frame, handed to
  // the service in the next.
  svc().ShowRewardedVideo([&] { ++hits; });
  e->frame(1.0 / 60);
  EXPECT_GT(e->mainQueue.pending(), 0u);
  EXPECT_EQ(hits, 0);
  e->frame(1.0 / 60);
  EXPECT_EQ(hits, 1);
}

// Each load of the scene builds a second service, which has to give way to the first. The start-up
// lines staying at one show that a duplicate is gone before it initialises anything.
TEST_F(AdService, SurvivesSceneLoadsAndDuplicatesRemoveThemselves) {
  startLoaded();
  AdmobAdsManager* first = &svc();
  EXPECT_EQ(first->owner()->path(), std::string("DontDestroy/") + scenes::kAdServiceObjectName);
  for (int i = 0; i < 2; ++i) {
    e->loadScene(kScene);
    run(0.5);
  }
  EXPECT_EQ(&svc(), first);
  EXPECT_EQ(e->findAll<AdmobAdsManager>().size(), 1u);
  EXPECT_EQ(count("ZW >> System Memory is greater than 1024, Showing Ads"), 1);
  EXPECT_EQ(count("ZW >> Admob:Initialized"), 1);
  int hits = 0;
  svc().ShowRewardedVideo([&] { ++hits; });
  run(0.1);
  EXPECT_EQ(hits, 1);
}

TEST_F(AdService, RewardForAScreenThatIsGoneIsDropped) {
  ads::SdkConfig cfg;
  cfg.showDuration = 1.0;
  startLoaded(cfg);
  auto* probe = e->create("Probe")->add<AdRewardProbe>();
  svc().ShowRewardedVideo(game::MediationHandler::bindReward(*probe, &AdRewardProbe::Reward));
  // The screen goes while its video is still playing. The binding made above has to notice this,
  // since calling through a plain pointer to the probe would touch a dead object.
  e->destroy(probe->owner());
  run(1.5);
  // The line is logged when the reward is earned, whether or not a call-back is left to run.
  EXPECT_EQ(count(kGiveToUser), 1);
  // An empty call-back is no call-back.
  run(1.5);
  svc().ShowRewardedVideo(nullptr);
  run(1.5);
  EXPECT_EQ(count(kGiveToUser), 2);
}

// This entry point uses the service's own call-back, which reports the reward one second after it
// is earned: 60 frames of 1/60 s.
TEST_F(AdService, ShowRewardedAdGrantsOneSecondLater) {
  startLoaded();
  svc().ShowRewardedAd();
  run(0.1);
  const uint64_t earned = frameOf(kGiveToUser);
  ASSERT_NE(earned, 0u);
  run(1.1);
  const uint64_t granted = frameOf("ZW >> Admob: Rewarded Ad granted a reward: ");
  // If the second line were missing, its frame would be 0 and the unsigned subtraction would wrap
  // to a huge number, so the check still fails.
  EXPECT_EQ(granted - earned, 60u);
}

TEST_F(AdService, HeadlessScriptWatchesAVideoAndSeesItsCallBack) {
  start({}, 4096, kPanelScene);
  std::vector<std::string> logged;
  Automation a(*e, [&](const Json& j) {
    if (j.value("event", "") == "log") logged.push_back(j.value("text", ""));
  });
  // Runs one command that must succeed. On failure it prints both the command and the answer, as
  // the script steps would otherwise be hard to tell apart.
  auto ok = [&](Json cmd) {
    Json r = a.handle(cmd);
    EXPECT_TRUE(r.value("ok", false)) << cmd.dump() << " -> " << r.dump();
    return r;
  };
  auto seen = [&](const std::string& line) { return std::count(logged.begin(), logged.end(), line); };

  ok({{"cmd", "ads"}, {"fill", true}, {"watch", "reward"}});
  // The panel's watch button: load, then show seven seconds later; the service's own
  // call-back reports the reward a second after it is earned.
  ok({{"cmd", "call"}, {"path", "Panel"}, {"behaviour", "RewardedVideoAdz"}, {"op", "loadingrewarded"}});
  // Seven seconds to the show and one more to the report put the reward just after 8 s, inside
  // this wait.
  ok({{"cmd", "wait"}, {"seconds", 9.0}});
  EXPECT_EQ(seen("ZW >> Admob: Rewarded Ad granted a reward: "), 1);
  EXPECT_FALSE(ok({{"cmd", "inspect"}, {"path", "Panel"}})["object"]["active"].get<bool>());
  EXPECT_FALSE(ok({{"cmd", "inspect"}, {"path", "Loading"}})["object"]["active"].get<bool>());

  // Any screen's operation as the call-back.
  const std::string service = std::string("DontDestroy/") + scenes::kAdServiceObjectName;
  ok({{"cmd", "wait"}, {"seconds", 1.5}});
  // A call-back argument is written as an object that names a path, a behaviour and an operation;
  // the service receives it as something it can call.
  const Json callBack = {{"path", "Probe"}, {"behaviour", "AdRewardProbe"}, {"op", "Reward"}};
  ok({{"cmd", "call"}, {"path", service}, {"behaviour", "AdmobAdsManager"}, {"op", "ShowRewardedVideo"},
      {"args", Json::array({callBack})}});
  ok({{"cmd", "step"}, {"frames", 3}});
  Json probe = ok({{"cmd", "inspect"}, {"path", "Probe"}});
  EXPECT_EQ(probe["object"]["behaviours"][0]["fields"]["hits"], 1);

  // Sent without the helper because it must fail: an unknown operation is refused when the call is
  // made, not later when the reward is due. The default of true makes an answer without "ok" fail
  // as well.
  Json bad = a.handle({{"cmd", "call"}, {"path", service}, {"behaviour", "AdmobAdsManager"}, {"op", "ShowRewardedVideo"},
                       {"args", Json::array({{{"path", "Probe"}, {"behaviour", "AdRewardProbe"}, {"op", "Nope"}}})}});
  EXPECT_FALSE(bad.value("ok", true));
}

TEST_F(AdService, PanelGiveRewardAddsMoney) {
  start({}, 4096, kPanelScene);
  e->prefs().setInt("Money", 250);
  e->findOne<game::RewardedVideoPanel>()->GiveReward();
  // The panel adds 1000 to the stored amount: 250 becomes 1250.
  EXPECT_EQ(e->prefs().getInt("Money", 0), 1250);
  EXPECT_FALSE(e->find("Loading"));
}
