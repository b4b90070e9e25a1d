// The menu's way back to the consent choice the first launch asked for ("you can withdraw
// your consent here at any time"): a panel with the same choice — consent, withdraw, the
// privacy policy — that says which choice is in effect. Like the first launch's panel, a
// change is saved at once and applies from the next start.
#pragma once
#include <string>

#include "engine/component_names.h"
#include "engine/engine.h"

namespace velto::game {

class PrivacySettings : public Behaviour<PrivacySettings> {
  VELTO_CLASS(PrivacySettings)
 public:
  /// The panel with the choice.
  Ref<GameObject> panel;
  /// Line on the panel saying which choice is in effect.
  Ref<Text> status;
  /// Address of the privacy policy page (http or https).
  std::string PrivacyLink;

  /// The status line's texts.
  static constexpr const char* kConsentGiven = "You have given your consent.";
  static constexpr const char* kConsentWithdrawn = "Consent withdrawn: you will be asked again at the next start.";

  /// Shows the panel with the current choice (the menu's privacy entry).
  void Open();
  /// Hides the panel (its close button).
  void Close();
  /// Saves "ConsentAd" = 1.
  void Consent();
  /// Saves "ConsentAd" = 0: the next start shows the consent panel again.
  void Withdraw();
  /// Opens the privacy policy in the browser.
  void PrivacyOpen();

  static void reflect(auto& c) {
    using P = PrivacySettings;
    c.field("panel", &P::panel)
        .field("status", &P::status)
        .field("PrivacyLink", &P::PrivacyLink)
        .op("Open", &P::Open)
        .op("Close", &P::Close)
        .op("Consent", &P::Consent)
        .op("Withdraw", &P::Withdraw)
        .op("PrivacyOpen", &P::PrivacyOpen);
  }

 private:
  void showChoice();
};

}  // namespace velto::game
