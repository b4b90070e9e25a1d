// The splash scene: the app's own consent panel or the splash picture, then the menu six
// seconds later; the consent form's sequence on the simulated SDK, its errors and its
// repeats; the privacy link; the stored choice across launches.
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/time.h"
#include "engine/widgets.h"
#include "game/ads/SplashController.h"
#include "game/ads/ConsentFormFlow.h"
#include "game/shell/GameFacts.h"
#include "game/shell/PrivacySettings.h"
#include "scenes/splash.h"
#include "tests/shell_fixture.h"

using namespace velto;
using velto::testing::ShellRun;

namespace {

const std::string kPanel = "Canvas/ConsentPanel";
const std::string kSplash = "Canvas/UserSplash";
const std::string kOk = "Canvas/ConsentPanel/Card/OkButton";
const std::string kConsent = "Canvas/ConsentPanel/Card/ConsentButton";
const std::string kWithdraw = "Canvas/ConsentPanel/Card/WithdrawButton";
const std::string kPrivacy = "Canvas/ConsentPanel/Card/PrivacyButton";

class Splash : public ShellRun {};

}  // namespace

TEST_F(Splash, FirstLaunchWaitsForOkThenOpensTheMenuSixSecondsLater) {
  launch();
  step();
  EXPECT_TRUE(shown(kPanel));
  EXPECT_FALSE(shown(kSplash));
  wait(10);  // the panel stays until OK
  EXPECT_EQ(scene(), "Splash");
  EXPECT_TRUE(shown(kPanel));
  click(kOk);
  const double okAt = e->time.time;
  EXPECT_EQ(e->prefs().getInt(game::keys::ConsentAd), 1);
  EXPECT_TRUE(shown(kSplash));
  EXPECT_FALSE(shown(kPanel));
  wait(5.9);
  EXPECT_EQ(scene(), "Splash");
  wait(0.2);
  EXPECT_EQ(scene(), "MainMenu");
  EXPECT_EQ(e->activeSceneIndex(), 1);
  EXPECT_NEAR(sceneTime("MainMenu") - okAt, 6.0, 1.5 / 60);
}

TEST_F(Splash, TheSavedChoiceDecidesTheNextLaunch) {
  struct Case { std::vector<std::string> presses; bool panelNext; };
  const Case cases[] = {
      {{kOk}, false},                 // accepted: the splash at once
      {{kConsent}, false},            // consent alone counts from the next launch
      {{kConsent, kWithdraw}, true},  // withdrawn: the panel again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.presses.back());
    std::filesystem::remove(dir / "progress.db");
    launch();
    step();
    for (const std::string& p : c.presses) click(p);
    step();
    launch();
    step();
    EXPECT_EQ(shown(kPanel), c.panelNext);
    EXPECT_EQ(shown(kSplash), !c.panelNext);
    wait(6.05);
    EXPECT_EQ(scene(), c.panelNext ? "Splash" : "MainMenu");
  }
}

TEST_F(Splash, ThePrivacyLinkOpensHttpAddressesOnly) {
  struct Case { std::string link; int urls; int warnings; };
  const Case cases[] = {
      {scenes::splash::kPrivacyLink, 1, 0},
      {"", 0, 0},                               // no link: nothing opens
      {"file:///etc/passwd", 0, 1},              // refused with a line
      {"https://a.example/x; rm -rf ~", 0, 1},  // never reaches a shell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    launch();
    step();
    cmd({{"cmd", "set"}, {"path", "SplashController"}, {"behaviour", "AdsConsentFirstController"},
         {"field", "PrivacyLink"}, {"value", c.link}});
    click(kPrivacy);
    EXPECT_EQ(events("url", "url", c.link), c.urls);
    int warnings = 0;
    for (const LogEntry& l : e->log.entries) warnings += l.level == LogLevel::Warning;
    EXPECT_EQ(warnings, c.warnings);
    EXPECT_TRUE(shown(kPanel));  // the panel stays usable
  }
}

// The consent text promises a withdrawal at any time: the menu's privacy entry opens the same
// choice again, says which one is in effect, and a withdrawal brings the consent panel back
// at the next start.
TEST_F(Splash, TheMenusPrivacyEntryOpensTheChoiceAgain) {
  const std::string entry = "Canvas/MainMenu/PrivacyButton", panel = "Canvas/Privacy";
  const std::string status = panel + "/Card/Status";
  auto statusText = [&] { return e->findPath(status)->get<Text>()->text; };
  launch();
  step();
  click(kOk);
  wait(6.1);
  ASSERT_EQ(scene(), "MainMenu");
  EXPECT_FALSE(shown(panel));
  click(entry);
  ASSERT_TRUE(shown(panel));
  EXPECT_EQ(statusText(), game::PrivacySettings::kConsentGiven);
  // The panel is above the menu and takes the presses meant for what is under it.
  GameObject* cover = e->findPath(panel);
  EXPECT_TRUE(cover->get<Image>()->raycastTarget);
  click(panel + "/Card/WithdrawButton");
  EXPECT_EQ(e->prefs().getInt(game::keys::ConsentAd, 1), 0);
  EXPECT_EQ(statusText(), game::PrivacySettings::kConsentWithdrawn);
  click(panel + "/Card/PrivacyButton");
  EXPECT_EQ(events("url", "url", scenes::splash::kPrivacyLink), 1);
  click(panel + "/Card/CloseButton");
  EXPECT_FALSE(shown(panel));
  EXPECT_EQ(events("sound", "name", "Button_click"), 3);  // open, withdraw, close

  launch();  // withdrawn: the consent panel again
  step();
  EXPECT_TRUE(shown(kPanel));
  click(kConsent);  // consent alone, no OK: counts from the next start
  launch("MainMenu");
  step();
  click(entry);
  EXPECT_EQ(statusText(), game::PrivacySettings::kConsentGiven);
  click(panel + "/Card/WithdrawButton");
  click(panel + "/Card/ConsentButton");
  EXPECT_EQ(statusText(), game::PrivacySettings::kConsentGiven);
  launch();
  step();
  EXPECT_FALSE(shown(kPanel));
  EXPECT_TRUE(shown(kSplash));
}

TEST_F(Splash, TheFormIsShownWhileRequiredAndNotAgainOnceAChoiceIsStored) {
  launch();
  wait(2);  // update, load, show (dismissed at once with consent), load again, stop
  EXPECT_EQ(e->consentSdk().formsShown(), 1);
  EXPECT_EQ(e->consentSdk().consentStatus(), consent::ConsentStatus::Obtained);
  EXPECT_EQ(e->consentSdk().pending(), 0u);
  launch();
  wait(2);
  EXPECT_EQ(e->consentSdk().formsShown(), 0);  // the SDK kept the choice
  EXPECT_EQ(e->consentSdk().consentStatus(), consent::ConsentStatus::Obtained);

  // Closed without a choice: consent stays required and the form comes back after each load.
  cmd({{"cmd", "consent"}, {"reset", true}, {"dismiss", "close"}});
  launch();
  cmd({{"cmd", "consent"}, {"dismiss", "close"}});
  wait(3);
  const int shownWhileClosed = e->consentSdk().formsShown();
  EXPECT_GE(shownWhileClosed, 4);  // one per 0.5 s load after the first update
  EXPECT_EQ(e->consentSdk().consentStatus(), consent::ConsentStatus::Required);
  Json r = cmd({{"cmd", "consent"}, {"dismiss", "press"}});
  wait(1.1);
  EXPECT_TRUE(e->consentSdk().showing());
  r = cmd({{"cmd", "consent"}, {"press", "decline"}});  // a choice, even a "no", ends the repeats
  EXPECT_EQ(r["status"], "obtained");
  wait(2);
  EXPECT_FALSE(e->consentSdk().showing());
  EXPECT_EQ(e->consentSdk().formsShown(), shownWhileClosed + 1);
}

TEST_F(Splash, EveryConsentErrorIsAnErrorLineAndTheAppGoesOn) {
  struct Case { const char* key; int formsShown; };
  const Case cases[] = {{"update_error", 0}, {"load_error", 0}, {"show_error", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::filesystem::remove(dir / "progress.db");
    launch();
    const std::string text = std::string("simulated ") + c.key;
    cmd({{"cmd", "consent"}, {c.key, text}});
    wait(3);
    EXPECT_EQ(errors(text), 1);  // once: an error ends the flow for this run
    EXPECT_EQ(e->consentSdk().formsShown(), c.formsShown);
    click(kOk);
    wait(6.1);
    EXPECT_EQ(scene(), "MainMenu");
  }
  // No form for this user: nothing is loaded, nothing logged.
  std::filesystem::remove(dir / "progress.db");
  launch();
  cmd({{"cmd", "consent"}, {"available", false}});
  wait(2);
  EXPECT_EQ(e->consentSdk().formsShown(), 0);
  for (const LogEntry& l : e->log.entries) EXPECT_NE(l.level, LogLevel::Error) << l.text;
}

TEST_F(Splash, AFormOnScreenWhenTheSplashEndsIsHarmless) {
  launch();
  cmd({{"cmd", "pref_set"}, {"key", game::keys::ConsentAd}, {"int", 1}});
  launch();
  cmd({{"cmd", "consent"}, {"dismiss", "press"}});
  wait(6.1);
  EXPECT_EQ(scene(), "MainMenu");
  EXPECT_TRUE(e->consentSdk().showing());  // the SDK's form is over the menu now
  cmd({{"cmd", "consent"}, {"press", "consent"}});
  wait(2);  // its call-back finds no consent behaviour and does nothing
  EXPECT_EQ(e->consentSdk().formsShown(), 1);
  EXPECT_EQ(scene(), "MainMenu");
}

TEST_F(Splash, TheConsentCommandChecksItsArguments) {
  launch();
  const Json bad[] = {
      {{"cmd", "consent"}, {"dismiss", "later"}},
      {{"cmd", "consent"}, {"latency", -1}},
      {{"cmd", "consent"}, {"required", "yes"}},
      {{"cmd", "consent"}, {"load_error", 3}},
      {{"cmd", "consent"}, {"press", "consent"}},  // nothing on screen
      {{"cmd", "consent"}, {"required", false}, {"press", "maybe"}},
  };
  for (const Json& b : bad) {
    Json r = d->automation.handle(b);
    EXPECT_FALSE(r.value("ok", true)) << b.dump();
  }
  EXPECT_TRUE(e->consentSdk().config().required);  // a refused command changes nothing
}
