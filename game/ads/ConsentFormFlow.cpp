/*
 * Drives the consent form as a chain of SDK answers, each starting the next step. The update
 * started in onStart() leads to a load, the load to a show, and a dismissal back to a load. The
 * loop ends when the status is no longer Required or a step reports an error.
 */
#include "game/ads/ConsentFormFlow.h"

#include "engine/log.h"

namespace velto::game {

using consent::ConsentStatus;

void ConsentFormFlow::onStart() {
  consent::ConsentDebugSettings debugSettings;
  debugSettings.debugGeography = consent::DebugGeography::EEA;
  debugSettings.testDeviceHashedIds = {testDeviceHashedId};

  consent::ConsentRequestParameters request;
  request.tagForUnderAgeOfConsent = false;
  request.debugSettings = debugSettings;

  engine().consentSdk().update(request, bind<const std::optional<consent::FormError>&>(&ConsentFormFlow::OnConsentInfoUpdated));
}

void ConsentFormFlow::OnConsentInfoUpdated(const std::optional<consent::FormError>& error) {
  if (error) {
    engine().log.error(error->message);
    return;
  }
  // With no form on offer the flow simply stops here.
  if (engine().consentSdk().isConsentFormAvailable()) LoadConsentForm();
}

void ConsentFormFlow::LoadConsentForm() {
  engine().consentSdk().loadForm(
      bind<std::shared_ptr<consent::ConsentForm>, const std::optional<consent::FormError>&>(&ConsentFormFlow::OnLoadConsentForm));
}

void ConsentFormFlow::OnLoadConsentForm(std::shared_ptr<consent::ConsentForm> form, const std::optional<consent::FormError>& error) {
  if (error) {
    engine().log.error(error->message);
    return;
  }
  // Stored before show(), so that this object keeps the form alive while it is on screen. If
  // consent is not required, the form stays loaded but unshown, and with no dismissal to follow
  // the loop ends.
  _consentForm = std::move(form);
  if (engine().consentSdk().consentStatus() == ConsentStatus::Required && _consentForm)
    _consentForm->show(bind<const std::optional<consent::FormError>&>(&ConsentFormFlow::OnShowForm));
}

void ConsentFormFlow::OnShowForm(const std::optional<consent::FormError>& error) {
  if (error) {
    engine().log.error(error->message);
    return;
  }
  // Load again: the new form is shown only while consent is still required.
  LoadConsentForm();
}

}  // namespace velto::game
