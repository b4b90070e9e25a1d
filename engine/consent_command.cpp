#include "engine/consent_command.h"

#include <cmath>
#include <stdexcept>

#include "engine/consent_sdk.h"
#include "engine/engine.h"

namespace velto {

namespace {

using Error = std::runtime_error;

bool boolean(const Json& j, const char* key) {
  if (!j[key].is_boolean()) throw Error(std::string("\"") + key + "\" must be true or false");
  return j[key].get<bool>();
}

void optionalText(const Json& j, const char* key, std::optional<std::string>& out) {
  if (!j.contains(key)) return;
  if (j[key].is_null()) out.reset();
  else if (j[key].is_string()) out = j[key].get<std::string>();
  else throw Error(std::string("\"") + key + "\" must be a text or null");
}

}  // namespace

void applyConsentJson(const Json& j, consent::SdkConfig& out) {
  if (!j.is_object()) throw Error("consent settings must be an object");
  consent::SdkConfig c = out;
  if (j.contains("available")) c.formAvailable = boolean(j, "available");
  if (j.contains("required")) c.required = boolean(j, "required");
  optionalText(j, "update_error", c.updateError);
  optionalText(j, "load_error", c.loadError);
  optionalText(j, "show_error", c.showError);
  if (j.contains("latency")) {
    const Json& v = j["latency"];
    double l = v.is_number() ? v.get<double>() : -1;
    if (!std::isfinite(l) || l < 0 || l > 3600) throw Error("\"latency\" must be from 0 to 3600 seconds");
    c.latency = l;
  }
  if (j.contains("dismiss")) {
    const std::string d = j["dismiss"].is_string() ? j["dismiss"].get<std::string>() : "";
    using D = consent::SdkConfig::Dismiss;
    if (d == "consent") c.dismiss = D::Consent;
    else if (d == "decline") c.dismiss = D::Decline;
    else if (d == "close") c.dismiss = D::Close;
    else if (d == "press") c.dismiss = D::Press;
    else throw Error("\"dismiss\" must be consent, decline, close or press");
  }
  out = std::move(c);
}

void handleConsentCommand(Engine& e, const Json& cmd, Json& resp) {
  consent::Sdk& sdk = e.consentSdk();
  consent::SdkConfig next = sdk.config();
  applyConsentJson(cmd, next);
  std::optional<consent::Choice> press;
  if (cmd.contains("press")) {
    consent::Choice c;
    if (!cmd["press"].is_string() || !consent::parseChoice(cmd["press"].get<std::string>(), c))
      throw Error("\"press\" must be consent, decline or close");
    if (!sdk.showing()) throw Error("no consent form is on screen");
    press = c;
  }
  bool reset = cmd.contains("reset") && boolean(cmd, "reset");
  // Every argument is checked: now apply.
  sdk.config() = std::move(next);
  if (reset) sdk.reset();
  if (press) sdk.press(*press);
  resp["status"] = consent::consentStatusName(sdk.consentStatus());
  resp["available"] = sdk.isConsentFormAvailable();
  resp["showing"] = sdk.showing();
  resp["forms_shown"] = sdk.formsShown();
}

}  // namespace velto
