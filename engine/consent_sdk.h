// A simulated consent SDK (privacy-regulation consent information and its consent form),
// shaped like the platform SDK the game talks to on a phone, beside the simulated ads SDK.
// It is deterministic: its clock moves only by tick(), and every outcome (errors, latency,
// whether a form is available, whether consent is required, how a shown form ends) comes
// from SdkConfig, which tests and the automation interface may change at any time. A call
// is judged by the configuration in force when it is made.
//
// Nothing here calls user code directly: every call-back is posted to the MainThreadQueue
// given at construction and runs when the owner drains that queue.
//
// The player's choice is remembered in the saved store (when one is given), as the
// platform SDK keeps it on the phone, so the form does not come back at every launch.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/main_thread_queue.h"

namespace velto {
class Prefs;
}

namespace velto::consent {

namespace detail { class Core; }

/// Saved key (int, a ConsentStatus value) under which the SDK keeps an obtained consent.
inline constexpr const char* kStoredStatusKey = "ConsentSdk.status";

/// Error codes of FormError (numeric values as the platform reports them).
enum class FormErrorCode { Internal = 1, Network = 2, InvalidOperation = 3, Timeout = 4 };

/// Why an update, a load or a show failed.
struct FormError {
  int errorCode = 0;    ///< a FormErrorCode value
  std::string message;  ///< human-readable reason, as configured
};

/// Where the SDK pretends the device is, for testing.
enum class DebugGeography { Disabled = 0, EEA = 1, NotEEA = 2 };

/// Test settings of a request.
struct ConsentDebugSettings {
  DebugGeography debugGeography = DebugGeography::Disabled;  ///< pretended region
  std::vector<std::string> testDeviceHashedIds;                ///< devices that get test behaviour
};

/// Parameters of a consent information update.
struct ConsentRequestParameters {
  bool tagForUnderAgeOfConsent = false;      ///< the user is under the age of consent
  ConsentDebugSettings debugSettings;        ///< test settings
};

/// Consent status (numeric values as the platform reports them).
enum class ConsentStatus { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };
/// "unknown", "not_required", "required", "obtained".
const char* consentStatusName(ConsentStatus s);

/// How a shown form ends: the player agrees, declines (both record a choice: Obtained), or
/// closes it without choosing (the status stays as it was).
enum class Choice { Consent, Decline, Close };
/// "consent", "decline", "close".
const char* choiceName(Choice c);
/// Parses a choice name; false for anything else.
bool parseChoice(const std::string& s, Choice& out);

/// Behaviour of the simulated SDK. Times in seconds of the SDK's own (unscaled) clock;
/// negative or non-finite times count as 0.
struct SdkConfig {
  /// How a headless show (no presenter) ends: at once with a choice, or only by press().
  enum class Dismiss { Consent, Decline, Close, Press };

  bool formAvailable = true;               ///< a form exists for this user after an update
  bool required = true;                    ///< consent is required where no choice is stored
  std::optional<std::string> updateError;  ///< the update fails with this message
  std::optional<std::string> loadError;    ///< a form load fails with this message
  std::optional<std::string> showError;    ///< a show fails with this message (the form is not shown)
  double latency = 0.5;                    ///< s from an update or a load to its result
  Dismiss dismiss = Dismiss::Consent;      ///< outcome of a headless show
};

/// A loaded consent form. Handed out by Sdk::loadForm; main thread only.
class ConsentForm {
 public:
  /// Shows the form; `onDismissed` gets no error once the form is dismissed, or the error
  /// when it cannot be shown (another form on screen, `showError`, already shown).
  void show(std::function<void(const std::optional<FormError>&)> onDismissed);

  /// Only the SDK constructs forms.
  class Key {
    Key() = default;
    friend class detail::Core;
  };
  /// Use Sdk::loadForm instead.
  ConsentForm(Key, std::weak_ptr<detail::Core> core) : core_(std::move(core)) {}

 private:
  std::weak_ptr<detail::Core> core_;
  bool shown_ = false;
};

/// One shown form handed to an external presenter (the windowed front-end's overlay), which
/// ends it with the player's choice. Cheap to copy; every copy refers to the same show.
class FormSession {
 public:
  FormSession() = default;
  /// Ends the show with `choice`; only the first finish counts.
  void finish(Choice choice) const;
  /// True until the show is finished.
  bool active() const;

 private:
  friend class detail::Core;
  std::weak_ptr<detail::Core> core_;
  std::uint64_t showId_ = 0;
};

/// The simulated SDK. One per app; main thread only.
class Sdk {
 public:
  /// Completion of an update: no error, or the error.
  using UpdateCallback = std::function<void(const std::optional<FormError>&)>;
  /// Result of a load: a form, or none with an error.
  using LoadCallback = std::function<void(std::shared_ptr<ConsentForm>, const std::optional<FormError>&)>;
  /// Takes over a show; must eventually call FormSession::finish.
  using Presenter = std::function<void(FormSession)>;

  /// Call-backs go to `queue`; the choice is kept in `store` (may be null). Both must
  /// outlive the SDK.
  explicit Sdk(MainThreadQueue& queue, Prefs* store = nullptr, SdkConfig config = {});
  ~Sdk();
  Sdk(const Sdk&) = delete;
  Sdk& operator=(const Sdk&) = delete;

  /// Requests the consent information; `onUpdated` runs `latency` s later. On success the
  /// status and the form's availability are set from the configuration and the stored choice.
  void update(const ConsentRequestParameters& request, UpdateCallback onUpdated);
  /// True once an update has succeeded and a form exists for this user.
  bool isConsentFormAvailable() const;
  /// Loads the form; `onLoaded` runs `latency` s later. Fails without a successful update.
  void loadForm(LoadCallback onLoaded);
  /// The status in force (Unknown before the first successful update).
  ConsentStatus consentStatus() const;
  /// Forgets the status and the stored choice (the platform's reset, for testing). False
  /// when the store refused the delete (the choice is then forgotten for this run only).
  bool reset();

  /// Advances the SDK's clock by `dtSeconds` (unscaled) and posts every call-back due.
  void tick(double dtSeconds);

  /// The configuration in force.
  const SdkConfig& config() const;
  /// The configuration in force, to change in place.
  SdkConfig& config();
  /// Replaces the configuration.
  void setConfig(SdkConfig config);
  /// Hands later shows to `presenter` instead of ending them by `dismiss`; empty restores.
  void setPresenter(Presenter presenter);

  /// True while a form is on screen.
  bool showing() const;
  /// Ends the form on screen with `choice` (as FormSession::finish). False when none is shown.
  bool press(Choice choice);
  /// Requests made whose call-back has not run yet.
  std::size_t pending() const;
  /// Forms shown so far.
  int formsShown() const;
  /// The SDK's clock: seconds ticked since construction.
  double now() const;

 private:
  std::shared_ptr<detail::Core> core_;
};

}  // namespace velto::consent
