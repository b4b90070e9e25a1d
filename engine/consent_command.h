// The automation interface's `consent` command: configures the simulated consent SDK, ends
// the form on screen, and reports the SDK's state (docs/automation.md).
#pragma once

namespace velto {

class CommandCall;

/// Handles one `consent` command: every argument is read through the call's checked readers
/// before anything changes; adds `status`, `available`, `showing` and `forms_shown` to the
/// answer. Throws CommandError on a bad argument (nothing changed) and when the store refused
/// a `reset`'s delete (the choice is then forgotten for this run only).
void handleConsentCommand(CommandCall& c);

}  // namespace velto
