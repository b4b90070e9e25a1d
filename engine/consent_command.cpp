/*
 * Turns one automation call into changes to the simulated consent SDK. The arguments edit a copy
 * of the configuration, which replaces the live one only after all of them have been read. A reset
 * then runs before a press, and the answer is filled last, so it reports the state they leave
 * behind.
 */
#include "engine/consent_command.h"

#include <nlohmann/json.hpp>

#include "engine/automation.h"
#include "engine/consent_sdk.h"
#include "engine/engine.h"
#include "engine/prefs.h"

namespace velto {

namespace {

// A text or null (null: no such error).
void optionalText(const CommandCall& c, const char* key, std::optional<std::string>& out) {
  if (!c.has(key)) return;
  // An absent key keeps the error configured earlier, while an explicit null clears it, so a
  // caller can switch one simulated failure off without resending the rest.
  if (c.value(key).is_null()) out.reset();
  else if (c.value(key).is_string()) out = c.string(key);
  else throw CommandError(std::string("\"") + key + "\" must be a text or null");
}

}  // namespace

void handleConsentCommand(CommandCall& c) {
  consent::Sdk& sdk = c.engine.consentSdk();
  consent::SdkConfig next = sdk.config();
  if (c.has("available")) next.formAvailable = c.boolean("available");
  if (c.has("required")) next.required = c.boolean("required");
  optionalText(c, "update_error", next.updateError);
  optionalText(c, "load_error", next.loadError);
  optionalText(c, "show_error", next.showError);
  if (c.has("latency")) next.latency = c.number("latency", 0, 3600);
  if (c.has("dismiss")) {
    std::string d = c.string("dismiss");
    using D = consent::SdkConfig::Dismiss;
    if (d == "consent") next.dismiss = D::Consent;
    else if (d == "decline") next.dismiss = D::Decline;
    else if (d == "close") next.dismiss = D::Close;
    else if (d == "press") next.dismiss = D::Press;
    else throw CommandError("\"dismiss\" must be consent, decline, close or press");
  }
  std::optional<consent::Choice> press;
  if (c.has("press")) {
    consent::Choice choice;
    if (!c.value("press").is_string() || !consent::parseChoice(c.string("press"), choice))
      throw CommandError("\"press\" must be consent, decline or close");
    // Checked before the configuration is stored, so a press with no form up changes nothing.
    if (!sdk.showing()) throw CommandError("no consent form is on screen");
    press = choice;
  }
  bool reset = c.has("reset") && c.boolean("reset");
  // Every argument is checked: now apply.
  sdk.config() = std::move(next);
  // A refused delete throws after the new configuration is in place and before the press runs.
  // When it succeeds the form stays up, so reset with press "consent" ends at obtained, and with
  // "close" at unknown.
  if (reset && !sdk.reset()) throw CommandError(c.engine.prefs().lastError());
  if (press) sdk.press(*press);
  c.response["status"] = consent::consentStatusName(sdk.consentStatus());
  c.response["available"] = sdk.isConsentFormAvailable();
  c.response["showing"] = sdk.showing();
  c.response["forms_shown"] = sdk.formsShown();
}

}  // namespace velto
