// The splash scene's controller: the app's own consent panel on the first launch (and after
// a withdrawal), otherwise the splash picture; either way the main menu follows.
#pragma once
#include <string>

#include "engine/engine.h"

namespace velto::game {

class SplashController : public Behaviour<SplashController> {
  VELTO_CLASS_NAMED(SplashController, "AdsConsentFirstController")
 public:
  /// The splash picture.
  Ref<GameObject> userSplash;
  /// The app's own consent panel with its buttons.
  Ref<GameObject> consentadPanel;
  /// Address of the privacy policy page (http or https).
  std::string PrivacyLink;

  /// Seconds the splash stays before the main menu opens.
  static constexpr float kSplashSeconds = 6.0f;

  void onStart() override;

  void LoadConsent();
  void UserSplashScreen();
  void MainMenu();
  void Okbutton();
  void On_withdraw();
  void On_consentokMainbutton();
  void PrivacyOpen();

  static void reflect(auto& c) {
    using C = SplashController;
    c.field("userSplash", &C::userSplash)
        .field("consentadPanel", &C::consentadPanel)
        .field("PrivacyLink", &C::PrivacyLink)
        .op("LoadConsent", &C::LoadConsent)
        .op("UserSplashScreen", &C::UserSplashScreen)
        .op("MainMenu", &C::MainMenu)
        .op("Okbutton", &C::Okbutton)
        .op("On_withdraw", &C::On_withdraw)
        .op("On_consentokMainbutton", &C::On_consentokMainbutton)
        .op("PrivacyOpen", &C::PrivacyOpen);
  }
};

}  // namespace velto::game
