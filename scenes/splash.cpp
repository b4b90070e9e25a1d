// The scene "Splash": camera, ad service, connectivity watcher, the consent-form behaviour,
// the splash picture, the consent panel and their controller.
#include "scenes/splash.h"

#include "engine/scene.h"
#include "game/ads/SplashController.h"
#include "game/ads/ConsentFormFlow.h"
#include "game/shell/GameFacts.h"
#include "scenes/ads_service.h"
#include "scenes/consent_card.h"
#include "scenes/internet_watcher.h"

namespace velto::scenes::splash {

namespace {

using namespace shell;
using game::SplashController;

void buildSplashPicture(Engine& e, GameObject* canvas, SplashController& c) {
  GameObject* splash = ui::stretch(e, "UserSplash", canvas);
  ui::label(e, "Title", splash, {0.5f, 0.5f}, {0, 40}, {480, 120}, "VELTO", 96, kWhite);
  ui::label(e, "Subtitle", splash, {0.5f, 0.5f}, {0, -40}, {480, 50}, "Hexa Stack  +  Store", 32,
            Color::rgb(220, 226, 255));
  ui::label(e, "Footer", splash, {0.5f, 0}, {0, 80}, {480, 40}, "Loading...", 26, Color::rgb(200, 206, 240));
  splash->setActive(false);  // the controller shows the splash or the consent panel
  c.userSplash = splash;
}

void buildConsentPanel(Engine& e, GameObject* canvas, SplashController& c) {
  GameObject* panel = overlay(e, "ConsentPanel", canvas);
  GameObject* k = consentCard(e, panel, &c, {"On_consentokMainbutton", "On_withdraw", "PrivacyOpen"});
  ui::button(e, "OkButton", k, {0.5f, 0}, {0, 80}, {300, 90}, "OK", kGreen, &c, "Okbutton");
  panel->setActive(false);
  c.consentadPanel = panel;
}

void buildSplash(Engine& e) {
  camera(e, kSplashSky);
  // A little tower of the hexa game's tiles above the title.
  GameObject* logo = e.create("Logo");
  stack(e, logo, {-1.1f, 0, 1.6f}, {kTileBlue, kTileBlue, kTileViolet});
  stack(e, logo, {0, 0, 2.2f}, {kTileRed, kTileRed, kTileYellow, kTileYellow, kTileYellow});
  stack(e, logo, {1.1f, 0, 1.6f}, {kTileGreen, kTileGreen, kTileBlue, kTileBlue});

  addAdService(e);
  addInternetWatcher(e, {{0.5f, 1}, {0, -60}});  // above the consent card
  auto* consentFlow = e.create("GDPRS")->add<game::ConsentFormFlow>();
  consentFlow->testDeviceHashedId = kTestDeviceHashedId;

  GameObject* canvasObj = canvas(e, "Canvas");
  auto* controller = e.create("SplashController")->add<SplashController>();
  controller->PrivacyLink = kPrivacyLink;
  buildSplashPicture(e, canvasObj, *controller);
  buildConsentPanel(e, canvasObj, *controller);
}

const SceneRegistrar reg{{game::scenes::SplashName, game::scenes::SplashIndex, &buildSplash}};

}  // namespace

}  // namespace velto::scenes::splash
