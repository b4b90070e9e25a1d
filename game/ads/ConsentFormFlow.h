// Asks the consent SDK whether the privacy-regulation consent form is needed and shows it,
// again after each dismissal for as long as consent stays required. Any SDK error ends the
// flow for this run with an error line; the game goes on without the form.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "engine/consent_sdk.h"
#include "engine/engine.h"

namespace velto::game {

class ConsentFormFlow : public Behaviour<ConsentFormFlow> {
  VELTO_CLASS_NAMED(ConsentFormFlow, "GDPRS")
 public:
  /// The loaded form, kept between load and show.
  std::shared_ptr<consent::ConsentForm> _consentForm;
  /// Hashed id of the test device (32 upper-case hexadecimal digits); set in the scene.
  std::string testDeviceHashedId;

  void onStart() override;

  void OnConsentInfoUpdated(const std::optional<consent::FormError>& error);
  void LoadConsentForm();
  void OnLoadConsentForm(std::shared_ptr<consent::ConsentForm> form, const std::optional<consent::FormError>& error);
  void OnShowForm(const std::optional<consent::FormError>& error);

  static void reflect(auto& c) {
    c.readout("_consentForm", [](const ConsentFormFlow& g) { return g._consentForm != nullptr; })
        .field("testDeviceHashedId", &ConsentFormFlow::testDeviceHashedId)
        .op("LoadConsentForm", &ConsentFormFlow::LoadConsentForm);
  }

 private:
  /// Wraps a call-back so that it does nothing once this behaviour is gone (the SDK may
  /// answer after the splash scene has ended).
  template <class... A>
  std::function<void(A...)> bind(void (ConsentFormFlow::*op)(A...)) {
    return [self = Ref<ConsentFormFlow>(this), op](A... a) {
      if (ConsentFormFlow* g = self.get()) (g->*op)(std::forward<A>(a)...);
    };
  }
};

}  // namespace velto::game
