/*
 * Simulates a consent SDK on a clock that moves only when tick is called. Requests work out their
 * outcome at once and put the answer in a list sorted by due time; tick moves the answers that are
 * due to the main-thread queue, so callbacks are not run from inside the request. The normal order
 * is update, load, then show. The state sits in one shared core that forms, sessions and waiting
 * answers reach through weak pointers, so they do nothing once the SDK is destroyed.
 */
#include "engine/consent_sdk.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/prefs.h"

namespace velto::consent {

namespace {

// Tick sums of 1/60 s drift below exact multiples; a due time within this much counts as reached.
constexpr double kTimeEpsilon = 1e-9;

// Negative, NaN and infinite values become 0, so the clock cannot run backwards and no answer is
// due before the moment it was requested.
double sanitize(double seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0; }

FormError makeError(FormErrorCode code, std::string message) { return FormError{static_cast<int>(code), std::move(message)}; }

}  // namespace

const char* consentStatusName(ConsentStatus s) {
  switch (s) {
    case ConsentStatus::Unknown: return "unknown";
    case ConsentStatus::NotRequired: return "not_required";
    case ConsentStatus::Required: return "required";
    case ConsentStatus::Obtained: return "obtained";
  }
  return "unknown";
}

const char* choiceName(Choice c) {
  switch (c) {
    case Choice::Consent: return "consent";
    case Choice::Decline: return "decline";
    case Choice::Close: return "close";
  }
  return "close";
}

// On an unknown word the result is false and `out` keeps its old value.
bool parseChoice(const std::string& s, Choice& out) {
  if (s == "consent") out = Choice::Consent;
  else if (s == "decline") out = Choice::Decline;
  else if (s == "close") out = Choice::Close;
  else return false;
  return true;
}

namespace detail {

// Has to be owned by a shared_ptr, because the requests call weak_from_this() for the closures
// they schedule.
class Core : public std::enable_shared_from_this<Core> {
 public:
  Core(MainThreadQueue& q, Prefs* s, SdkConfig c) : queue(q), store(s), config(std::move(c)) {}

  MainThreadQueue& queue;
  Prefs* store;
  SdkConfig config;
  Sdk::Presenter presenter;
  double now = 0;
  ConsentStatus status = ConsentStatus::Unknown;
  bool updated = false;
  bool available = false;
  // Update and load requests not yet answered; show and dismissal deliveries are not counted.
  std::size_t pending = 0;
  int formsShown = 0;

  void update(const ConsentRequestParameters& request, Sdk::UpdateCallback cb);
  void load(Sdk::LoadCallback cb);
  void show(bool& shownFlag, std::function<void(const std::optional<FormError>&)> cb);
  bool endShow(std::uint64_t showId, Choice choice);
  // Id 0 means no form is up. Without the first test, a session holding 0 would match the idle
  // state.
  bool showActive(std::uint64_t showId) const { return showId != 0 && active_.showId == showId; }
  std::uint64_t activeShowId() const { return active_.showId; }
  bool reset();
  void tick(double dt);

 private:
  struct Entry {
    double due;
    std::function<void()> fn;
  };
  struct ActiveShow {
    std::uint64_t showId = 0;
    std::function<void(const std::optional<FormError>&)> onDismissed;
  };

  // Entries stay sorted by due time; equal times keep scheduling order.
  void deliver(double due, std::function<void()> fn) {
    // upper_bound places a new entry after those with the same time: with entries due at 1, 2 and
    // 2, another 2 goes to the end. lower_bound would reverse the order of simultaneous answers.
    auto at = std::upper_bound(entries_.begin(), entries_.end(), due,
                               [](double d, const Entry& x) { return d < x.due; });
    entries_.insert(at, Entry{due, std::move(fn)});
  }
  bool storedObtained() const {
    return store && store->getInt(kStoredStatusKey, 0) == static_cast<int>(ConsentStatus::Obtained);
  }

  std::vector<Entry> entries_;
  ActiveShow active_;
  std::uint64_t nextShowId_ = 1;
};

// The outcome is fixed from the configuration at the time of the call, so editing it while the
// answer waits affects later requests only. An empty callback makes the whole call a no-op.
void Core::update(const ConsentRequestParameters& request, Sdk::UpdateCallback cb) {
  if (!cb) return;
  ++pending;
  // Judged now, applied when the answer arrives.
  std::optional<FormError> error;
  if (config.updateError) error = makeError(FormErrorCode::Network, *config.updateError);
  ConsentStatus next = ConsentStatus::NotRequired;
  // A stored choice wins over both `required` and the debug geography. Without one, required =
  // true still gives NotRequired when the geography is NotEEA.
  if (storedObtained()) next = ConsentStatus::Obtained;
  else if (config.required && request.debugSettings.debugGeography != DebugGeography::NotEEA) next = ConsentStatus::Required;
  const bool formAvailable = config.formAvailable;
  deliver(now + sanitize(config.latency), [weak = weak_from_this(), cb = std::move(cb), error, next, formAvailable] {
    auto core = weak.lock();
    if (!core) return;
    // Lowered before the callback, which therefore sees a count without its own request. The
    // locked `core` also keeps the state alive if the callback destroys the SDK.
    --core->pending;
    // A failed update leaves the status and availability of an earlier successful one in force.
    if (!error) {
      core->updated = true;
      core->status = next;
      core->available = formAvailable;
    }
    cb(error);
  });
}

void Core::load(Sdk::LoadCallback cb) {
  if (!cb) return;
  ++pending;
  std::optional<FormError> error;
  // The first matching failure wins: a load before any successful update reports that, even when a
  // load error is configured.
  if (!updated) error = makeError(FormErrorCode::InvalidOperation, "Consent information has not been updated.");
  else if (config.loadError) error = makeError(FormErrorCode::Network, *config.loadError);
  else if (!available) error = makeError(FormErrorCode::InvalidOperation, "No consent form is available.");
  std::shared_ptr<ConsentForm> form;
  if (!error) form = std::make_shared<ConsentForm>(ConsentForm::Key{}, weak_from_this());
  deliver(now + sanitize(config.latency), [weak = weak_from_this(), cb = std::move(cb), form, error] {
    auto core = weak.lock();
    if (!core) return;
    --core->pending;
    cb(form, error);
  });
}

void Core::show(bool& shownFlag, std::function<void(const std::optional<FormError>&)> cb) {
  // Refusals are delivered through the list too, so the caller's callback does not run inside
  // show(). It moves `cb` away, so each path may call it once and must then return.
  auto fail = [&](FormErrorCode code, std::string message) {
    deliver(now, [weak = weak_from_this(), cb = std::move(cb), error = makeError(code, std::move(message))] {
      if (!weak.expired() && cb) cb(error);
    });
  };
  if (shownFlag) return fail(FormErrorCode::InvalidOperation, "The consent form has already been shown.");
  if (active_.showId != 0) return fail(FormErrorCode::InvalidOperation, "Another consent form is being shown.");
  if (config.showError) return fail(FormErrorCode::Internal, *config.showError);
  // Set only past the refusals, so a form turned away because another was up, or by a configured
  // error, can be shown again.
  shownFlag = true;
  ++formsShown;
  // Ids start at 1 and are not reused, so a session left over from an earlier form cannot end a
  // later one.
  active_ = ActiveShow{nextShowId_++, std::move(cb)};
  const std::uint64_t id = active_.showId;
  // With a presenter set, `config.dismiss` is not consulted; the form stays up until its session
  // finishes or press() is called.
  if (presenter) {
    FormSession session;
    session.core_ = weak_from_this();
    session.showId_ = id;
    deliver(now, [presenter = presenter, session] {
      // The form may have been ended by press() before this runs, in which case there is nothing
      // to present.
      if (session.active()) presenter(session);
    });
    return;
  }
  // These end the form before show() returns, so the status has already changed by then, while the
  // dismissal callback still waits for a tick.
  switch (config.dismiss) {
    case SdkConfig::Dismiss::Consent: endShow(id, Choice::Consent); break;
    case SdkConfig::Dismiss::Decline: endShow(id, Choice::Decline); break;
    case SdkConfig::Dismiss::Close: endShow(id, Choice::Close); break;
    case SdkConfig::Dismiss::Press: break;  // stays until press()
  }
}

bool Core::endShow(std::uint64_t showId, Choice choice) {
  if (!showActive(showId)) return false;
  // The callback is taken out and the slot cleared first, so a second finish or press for this
  // form returns false and the callback is scheduled once.
  ActiveShow ended = std::move(active_);
  active_ = {};
  // Closing leaves the status and the store as they were.
  if (choice != Choice::Close) {
    // Agreeing and declining both record the player's choice.
    status = ConsentStatus::Obtained;
    if (store) store->setInt(kStoredStatusKey, static_cast<int>(ConsentStatus::Obtained));
  }
  deliver(now, [weak = weak_from_this(), cb = std::move(ended.onDismissed)] {
    if (!weak.expired() && cb) cb(std::nullopt);
  });
  return true;
}

// The in-memory state is cleared even if the delete fails. True means there was no store, no
// stored key, or a successful delete. A form on screen and waiting answers are left alone.
bool Core::reset() {
  status = ConsentStatus::Unknown;
  updated = false;
  available = false;
  return !(store && store->hasKey(kStoredStatusKey)) || store->deleteKey(kStoredStatusKey);
}

// With a latency of 0.5 and steps of 0.2 the clock reads 0.2, 0.4, 0.6, so the answer is posted on
// the third tick. A step of 0 still releases entries due now.
void Core::tick(double dt) {
  now += sanitize(dt);
  size_t due = 0;
  while (due < entries_.size() && entries_[due].due <= now + kTimeEpsilon) ++due;
  if (due == 0) return;
  // Posted in time order; anything they schedule waits for a later tick.
  std::vector<Entry> ready(std::make_move_iterator(entries_.begin()),
                           std::make_move_iterator(entries_.begin() + static_cast<std::ptrdiff_t>(due)));
  entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(due));
  for (auto& e : ready) queue.post(std::move(e.fn));
}

}  // namespace detail

// ---- ConsentForm ---------------------------------------------------------------------------

void ConsentForm::show(std::function<void(const std::optional<FormError>&)> onDismissed) {
  // Once the SDK is gone the call returns without reporting anything to the callback.
  auto core = core_.lock();
  if (!core) return;
  core->show(shown_, std::move(onDismissed));
}

// ---- FormSession ---------------------------------------------------------------------------

void FormSession::finish(Choice choice) const {
  if (auto core = core_.lock()) core->endShow(showId_, choice);
}

bool FormSession::active() const {
  auto core = core_.lock();
  return core && core->showActive(showId_);
}

// ---- Sdk -----------------------------------------------------------------------------------

Sdk::Sdk(MainThreadQueue& queue, Prefs* store, SdkConfig config)
    : core_(std::make_shared<detail::Core>(queue, store, std::move(config))) {}

Sdk::~Sdk() = default;

void Sdk::update(const ConsentRequestParameters& request, UpdateCallback onUpdated) {
  core_->update(request, std::move(onUpdated));
}
bool Sdk::isConsentFormAvailable() const { return core_->updated && core_->available; }
void Sdk::loadForm(LoadCallback onLoaded) { core_->load(std::move(onLoaded)); }
ConsentStatus Sdk::consentStatus() const { return core_->status; }
bool Sdk::reset() { return core_->reset(); }
void Sdk::tick(double dtSeconds) { core_->tick(dtSeconds); }
const SdkConfig& Sdk::config() const { return core_->config; }
// Edits through this reference reach the next request directly; answers already scheduled keep
// what they captured.
SdkConfig& Sdk::config() { return core_->config; }
void Sdk::setConfig(SdkConfig config) { core_->config = std::move(config); }
void Sdk::setPresenter(Presenter presenter) { core_->presenter = std::move(presenter); }
bool Sdk::showing() const { return core_->activeShowId() != 0; }
// With no form up the id passed is 0, which endShow rejects, so the result is false.
bool Sdk::press(Choice choice) { return core_->endShow(core_->activeShowId(), choice); }
std::size_t Sdk::pending() const { return core_->pending; }
int Sdk::formsShown() const { return core_->formsShown; }
double Sdk::now() const { return core_->now; }

}  // namespace velto::consent
