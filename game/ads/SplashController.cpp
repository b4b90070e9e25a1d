/*
 * Chooses between the consent panel and the splash by the stored ConsentAd value, then moves on to
 * the main menu after a delay. Accepting on the panel joins the same path.
 */
#include "game/ads/SplashController.h"

#include "engine/device.h"
#include "engine/prefs.h"
#include "engine/time.h"
#include "game/shell/GameFacts.h"

namespace velto::game {

namespace {
void setShown(const Ref<GameObject>& o, bool shown) {
  if (GameObject* g = o.get()) g->setActive(shown);
}
}  // namespace

void SplashController::onStart() {
  engine().time.timeScale = 1;
  // A first run has no stored value, so the default 0 leads to the consent panel.
  if (engine().prefs().getInt(keys::ConsentAd, 0) != 0)
    UserSplashScreen();
  else
    LoadConsent();
}

void SplashController::LoadConsent() {
  setShown(userSplash, false);
  setShown(consentadPanel, true);
}

void SplashController::UserSplashScreen() {
  setShown(userSplash, true);
  setShown(consentadPanel, false);
  invoke("MainMenu", kSplashSeconds);
}

void SplashController::MainMenu() { engine().loadScene(scenes::MainMenuIndex); }

// Stores the answer before going on, so the next start skips the panel.
void SplashController::Okbutton() {
  engine().prefs().setInt(keys::ConsentAd, 1);
  UserSplashScreen();
}

// Changes the stored value only; the panel returns at the next start of this scene.
void SplashController::On_withdraw() { engine().prefs().setInt(keys::ConsentAd, 0); }

void SplashController::On_consentokMainbutton() { engine().prefs().setInt(keys::ConsentAd, 1); }

void SplashController::PrivacyOpen() {
  if (PrivacyLink.empty()) return;  // nothing to open
  // The device service opens http and https only, and never through a shell.
  engine().device.openUrl(PrivacyLink);
}

}  // namespace velto::game
