// The automation interface: one JSON command in, exactly one JSON response out, plus the
// engine's events as they happen. Tests, bots and benchmarks drive the game through it.
// The protocol is written down in docs/automation.md.
//
// Commands live in one table: a name, a handler and a one-line help (listed by `help`).
// A subsystem adds its own command with one entry, from its own file:
//
//   static const bool registered = velto::registerAutomationCommand({
//       "mute", [](velto::CommandCall& c) {
//         bool on = c.boolean("on");                // checked readers throw CommandError
//         c.response["on"] = on;                    // fields of the {"ok": true} answer
//       }, "`on` (bool): mutes the sound", {"on"}}); // its argument keys
//
// A namespace-scope registration like this runs at start-up from an object library (game/,
// scenes/); from the static engine library, call it from code that is linked in anyway.
// Names are unique: a second registration of a name is refused. Document the command in
// docs/automation.md.
#pragma once
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/registry.h"

namespace velto {

class Engine;
class Automation;
namespace ads { struct SdkConfig; }

/// Limits of the protocol (documented in docs/automation.md).
namespace automation_limits {
/// Longest input line, in bytes; a longer line is answered with an error and skipped.
inline constexpr size_t kMaxLineBytes = 1 << 20;
/// Deepest nesting of arrays and objects accepted in one line.
inline constexpr int kMaxDepth = 64;
/// Longest string argument (and stored string value), in bytes.
inline constexpr size_t kMaxStringBytes = 64 * 1024;
/// Most game time one `step` or `wait` may run, in seconds (one game hour).
inline constexpr double kMaxCommandSeconds = 3600;
/// Most frames one `step` or `wait` may run (one game hour at the default dt): a tiny
/// --dt cannot turn a command into hours of wall time.
inline constexpr long long kMaxCommandFrames = 216000;
/// Largest magnitude of a coordinate (world units or pixels) a command accepts.
inline constexpr double kMaxCoordinate = 1e9;
}  // namespace automation_limits

/// Thrown by a command's handler (or its argument readers): answered as
/// {"ok": false, "error": what()} and the run goes on.
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// One command being answered: its arguments, readers that check them, and the answer.
/// Every reader throws CommandError naming the field when it is missing, of the wrong type
/// or out of range.
class CommandCall {
 public:
  CommandCall(Automation& a, Engine& e, const Json& args, Json& response)
      : automation(a), engine(e), args(args), response(response) {}

  Automation& automation;
  Engine& engine;
  /// The command object as received (always a JSON object).
  const Json& args;
  /// The {"ok": true} answer; handlers add their result fields.
  Json& response;

  bool has(const char* key) const;
  /// The value of `key`, of any type.
  const Json& value(const char* key) const;
  /// A string of at most kMaxStringBytes bytes.
  std::string string(const char* key) const;
  bool boolean(const char* key) const;
  /// A finite number in [lo, hi].
  double number(const char* key, double lo, double hi) const;
  /// A whole number in [lo, hi] (written as an integer or as a float without fraction).
  long long integer(const char* key, long long lo, long long hi) const;
  /// An array of `n` numbers (2 or 3), each within ±kMaxCoordinate; missing ones are 0.
  Vec3 point(const char* key, size_t n) const;
  /// The object named by `oid` (its stable id) or by `path`.
  GameObject& object() const;
  /// The component of type `behaviour` on object().
  Component& component() const;
};

/// One entry of the command table.
struct AutomationCommand {
  std::string name;
  std::function<void(CommandCall&)> run;
  /// One line: arguments and what it does (shown by `help`).
  std::string help;
  /// The argument keys it takes (besides "cmd" and "id"); any other key is answered
  /// `unknown key "K"` before the command runs. Empty: it takes none.
  std::vector<std::string> keys;
};

/// Adds a command to the table every Automation answers from. False (and nothing changes)
/// when the name is empty or already taken.
bool registerAutomationCommand(AutomationCommand command);
/// The table: built-in commands first, then registered ones in registration order.
const std::vector<AutomationCommand>& automationCommands();

/// Applies the `ads` command's settings (fill, error, latency, watch, show_error,
/// never_answer) to an SDK configuration; throws CommandError on a bad value.
void applyAdsJson(const Json& j, ads::SdkConfig& c);

class Automation {
 public:
  using Output = std::function<void(const Json&)>;
  /// Events of `engine` are written to `out` from now on.
  Automation(Engine& engine, Output out, double dt = 1.0 / 60.0);
  ~Automation();
  Automation(const Automation&) = delete;
  Automation& operator=(const Automation&) = delete;

  /// Handles one line of input (any bytes). Returns false once a `quit` was handled.
  bool handleLine(const std::string& line);
  /// Handles one parsed command; returns its response (without writing it).
  Json handle(const Json& cmd);

  /// Reads one line of at most kMaxLineBytes from `in` into `line` (without the newline);
  /// the rest of a longer line is skipped and `line` is left longer than the limit, so
  /// handleLine answers it with an error. False at end of input.
  static bool readLine(std::istream& in, std::string& line);

  /// Steps one frame of the runner's dt (also used by `step` and `wait`).
  void stepFrame();
  double dt() const { return dt_; }
  /// Most game time one `step` or `wait` may run, seconds (kMaxCommandSeconds unless lowered).
  double maxCommandSeconds = automation_limits::kMaxCommandSeconds;
  /// Ends the session after this command (`quit`).
  void requestQuit() { quit_ = true; }

  /// Optional: takes a screenshot to a path (the windowed front-end provides it).
  std::function<std::string(const std::string& path)> screenshot;
  /// Optional: runs once per frame after the engine's frame (the front-end draws here).
  std::function<void()> afterFrame;

  /// The inspector's view of one object.
  static Json inspect(const GameObject& o);
  /// The live object with this stable id (GameObject::serial()), or nullptr.
  GameObject* objectById(unsigned long long oid) const;

  /// Frames stepped so far, and the processor time they took on this thread (seconds):
  /// what a frame costs, apart from the protocol around it and from other processes.
  long long framesStepped() const { return framesStepped_; }
  double frameCpuSeconds() const { return frameCpuSeconds_; }

 private:
  Engine& engine_;
  Output out_;
  double dt_;
  int listener_ = 0, sink_ = 0;
  bool quit_ = false;
  long long framesStepped_ = 0;
  double frameCpuSeconds_ = 0;
};

}  // namespace velto
