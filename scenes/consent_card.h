// The consent choice's card, shared by the first launch's consent panel (splash) and the
// menu's privacy panel: what the consent is for, CONSENT and WITHDRAW, the privacy link.
// Each caller adds its own foot button (OK on the splash, CLOSE in the menu) at y 80.
#pragma once
#include "engine/component_names.h"
#include "scenes/shell_style.h"

namespace velto::scenes::shell {

inline constexpr const char* kConsentText =
    "Velto is free to play because of ads.\n"
    "With your consent, our ad partners may use\n"
    "your device's data to show ads that suit you.\n"
    "You can withdraw your consent at any time\n"
    "under Privacy in the main menu;\n"
    "it applies from the next start.";

/// Names of the operations of `target` the card's buttons call.
struct ConsentOps {
  const char* consent;
  const char* withdraw;
  const char* privacy;
};

/// The card (500 x 700) centred in `panel`; returns it.
inline GameObject* consentCard(Engine& e, GameObject* panel, Component* target, ConsentOps ops) {
  GameObject* k = card(e, panel, {500, 700});
  ui::image(ui::rect(e, "Icon", k, {0.5f, 1}, {0, -70}, {80, 80}), kBlue, "icon/check");
  ui::label(e, "Title", k, {0.5f, 1}, {0, -150}, {460, 60}, "Your privacy", 44);
  ui::label(e, "Body", k, {0.5f, 1}, {0, -285}, {460, 190}, kConsentText, 22, kMuted);
  ui::button(e, "ConsentButton", k, {0.5f, 0}, {-110, 250}, {200, 64}, "CONSENT", kBlue, target, ops.consent);
  ui::button(e, "WithdrawButton", k, {0.5f, 0}, {110, 250}, {200, 64}, "WITHDRAW", kGrey, target, ops.withdraw);
  // The link reads as a link: coloured text, no button body.
  GameObject* link = ui::rect(e, "PrivacyButton", k, {0.5f, 0}, {0, 175}, {300, 50});
  ui::image(link, Color{1, 1, 1, 0}, "");
  link->add<Button>()->bind(target, ops.privacy);
  ui::label(e, "Label", link, ui::kCentre, {0, 0}, {300, 50}, "Privacy policy", 26, kBlue);
  return k;
}

}  // namespace velto::scenes::shell
