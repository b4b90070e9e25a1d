// The automation interface's `consent` command: configures the simulated consent SDK, ends
// the form on screen, and reports the SDK's state (docs/automation.md).
#pragma once
#include "engine/registry.h"

namespace velto {

class Engine;
namespace consent { struct SdkConfig; }

/// Applies the command's settings (available, required, update_error, load_error,
/// show_error, latency, dismiss) to `c`; throws std::runtime_error on a bad value and then
/// leaves `c` as it was.
void applyConsentJson(const Json& j, consent::SdkConfig& c);

/// Handles one `consent` command on `e`'s SDK and adds `status`, `available`, `showing` and
/// `forms_shown` to `resp`; throws std::runtime_error on a bad argument (nothing changed).
void handleConsentCommand(Engine& e, const Json& cmd, Json& resp);

}  // namespace velto
