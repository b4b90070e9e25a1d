/*
 * The choice is kept only in the saved ConsentAd value: Consent and Withdraw write it, then
 * showChoice reads it back, so the status line reports what is stored.
 */
#include "game/shell/PrivacySettings.h"

#include "engine/device.h"
#include "engine/prefs.h"
#include "engine/widgets.h"
#include "game/shell/AudioManager.h"
#include "game/shell/GameFacts.h"

namespace velto::game {

namespace {
void click() {
  if (auto* a = AudioManager::current()) a->Play("Button_click");
}
}  // namespace

void PrivacySettings::Open() {
  if (GameObject* p = panel.get()) p->setActive(true);
  showChoice();
  click();
}

void PrivacySettings::Close() {
  if (GameObject* p = panel.get()) p->setActive(false);
  click();
}

void PrivacySettings::Consent() {
  engine().prefs().setInt(keys::ConsentAd, 1);
  showChoice();
  click();
}

void PrivacySettings::Withdraw() {
  engine().prefs().setInt(keys::ConsentAd, 0);
  showChoice();
  click();
}

void PrivacySettings::PrivacyOpen() {
  if (PrivacyLink.empty()) return;  // nothing to open
  engine().device.openUrl(PrivacyLink);
}

void PrivacySettings::showChoice() {
  // A key that was never saved reads as 0 and shows the withdrawn text; any nonzero value counts
  // as consent.
  if (Text* t = status.get()) t->text = engine().prefs().getInt(keys::ConsentAd, 0) != 0 ? kConsentGiven : kConsentWithdrawn;
}

}  // namespace velto::game
