/*
 * Drives an engine through JSON commands, one to a line. A line is read with a length cap, checked
 * for size and nesting, parsed, and matched by name against one shared table of commands; the
 * command's function then takes its arguments through checked readers and fills in the answer. A
 * refused argument is thrown as an error and becomes an answer with `ok` false, so command
 * functions need no error paths of their own. Engine events and log entries leave through the same
 * output function as the answers. Frames are run through one stepping method, which also keeps the
 * cost totals.
 */
#include "engine/automation.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <istream>

#include <nlohmann/json.hpp>

#include "engine/ads_sdk.h"
#include "engine/class_builder.h"
#include "engine/consent_command.h"
#include "engine/device.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/rendering.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/tween.h"
#include "engine/widgets.h"

namespace velto {

using namespace automation_limits;

namespace {

std::string quoted(const char* key) { return std::string("\"") + key + "\""; }

// Whole values print without a decimal point or exponent: 3600.0 gives "3600", while 0.5 falls
// through to "%.9g" and gives "0.5". The 1e15 bound is tested before the cast, so infinity and
// huge values never reach the conversion to long long.
std::string numberText(double v) {
  if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

// The result refers into `j`, so it must not outlive it. A key whose value is null counts as
// present here; rejecting null is left to the type checks of the callers.
const Json& needKey(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end()) throw CommandError("missing " + quoted(key));
  return *it;
}

double finiteNumber(const Json& v, const char* key) {
  if (!v.is_number()) throw CommandError(quoted(key) + " must be a number");
  double d = v.get<double>();
  // The range test in rangedNumber relies on this: NaN compares false with both bounds and would
  // otherwise pass as in range.
  if (!std::isfinite(d)) throw CommandError(quoted(key) + " must be finite");
  return d;
}

// Both bounds are inclusive, and the error text repeats them, so the limits a caller passes are
// also what the user reads.
double rangedNumber(const Json& j, const char* key, double lo, double hi) {
  double d = finiteNumber(needKey(j, key), key);
  if (d < lo || d > hi) throw CommandError(quoted(key) + " must be from " + numberText(lo) + " to " + numberText(hi));
  return d;
}

std::string boundedString(const Json& j, const char* key) {
  const Json& v = needKey(j, key);
  if (!v.is_string()) throw CommandError(quoted(key) + " must be a string");
  const auto& s = v.get_ref<const std::string&>();
  // The size is counted in bytes, not characters: a text of two-byte letters reaches the limit at
  // half as many letters.
  if (s.size() > kMaxStringBytes)
    throw CommandError(quoted(key) + " is longer than " + std::to_string(kMaxStringBytes) + " bytes");
  return s;
}

// Strings anywhere inside a value that will be stored (a field, an operation's arguments).
void checkStrings(const Json& v, const char* key) {
  if (v.is_string()) {
    if (v.get_ref<const std::string&>().size() > kMaxStringBytes)
      throw CommandError(quoted(key) + " holds a string longer than " + std::to_string(kMaxStringBytes) + " bytes");
  } else if (v.is_structured()) {
    // For an object this loop visits the member values. The recursion goes as deep as the value is
    // nested, which handleLine has already limited for the commands it parsed.
    for (const auto& e : v) checkStrings(e, key);
  }
}

// Deepest nesting of arrays and objects, outside strings; stops counting past `limit`.
int nestingDepth(const std::string& s, int limit) {
  // Works on the raw text, so a line can be refused before a parser builds anything from it.
  // Brackets inside strings do not count: `[{"a":"[["}]` has depth 2. The text need not be valid
  // JSON, since the parser judges that later.
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char ch : s) {
    if (inString) {
      // A backslash covers exactly one following character. So `\"` keeps the string open, while
      // in `\\"` the second backslash is used up and the quote closes it.
      if (escaped) escaped = false;
      else if (ch == '\\') escaped = true;
      else if (ch == '"') inString = false;
    } else if (ch == '"') {
      inString = true;
    } else if (ch == '[' || ch == '{') {
      // Tracks the maximum and tests it in one step. The scan ends at the first bracket past the
      // limit, so the result is then `limit` + 1 and not the true depth.
      if (++depth > deepest && (deepest = depth) > limit) return deepest;
    } else if (ch == ']' || ch == '}') {
      // A stray closing bracket must not push the depth below zero, or the openers after it would
      // be counted too low.
      if (depth > 0) --depth;
    }
  }
  return deepest;
}

Json vec(Vec3 v) { return Json::array({v.x, v.y, v.z}); }

// A serial of 0 means the object has no id to report, so the answer holds null instead.
Json oidOf(const GameObject& o) { return o.serial() ? Json(o.serial()) : Json(nullptr); }

// Frames in one command's worth of game time, and never more than kMaxCommandFrames.
long long maxFrames(const Automation& a) {
  // The small addition absorbs division error: 0.3 / 0.1 comes out just under 3 and would floor to
  // 2. A zero `dt` gives infinity or NaN, which fails the comparison below and yields the frame
  // cap; a negative one is raised to 0 frames.
  double n = std::floor(a.maxCommandSeconds / a.dt() + 1e-6);
  return n < static_cast<double>(kMaxCommandFrames) ? static_cast<long long>(std::max(n, 0.0)) : kMaxCommandFrames;
}

// Longest `wait`: the game time cap, or less when the frame cap ends it first (tiny dt).
double maxWaitSeconds(const Automation& a) {
  long long frames = maxFrames(a);
  // Reaching the cap exactly is not enough: the time limit must need more frames than the cap
  // allows. Only then is the wait shortened to what the capped frames can cover, so that a wait
  // accepted by the range check can also finish.
  bool frameBound = frames == kMaxCommandFrames && a.maxCommandSeconds / a.dt() > static_cast<double>(frames) + 1e-6;
  return frameBound ? static_cast<double>(frames) * a.dt() : a.maxCommandSeconds;
}

// A name shown in an error, cut after 64 bytes at a whole character.
std::string shortened(const std::string& name) {
  if (name.size() <= 64) return name;
  // Bytes of the form 10xxxxxx continue a UTF-8 character. If a two-byte character fills bytes 63
  // and 64, counted from 0, the byte at the cut is such a byte, so the cut moves to 63 and the
  // character is dropped whole.
  size_t cut = 64;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut) + "...";
}

// Refuses a key the command does not take, before it runs.
void checkKeys(const Json& cmd, const AutomationCommand& command) {
  // This turns a misspelt optional key into an error instead of a silent default: "frame" given to
  // `step` would otherwise run one frame. A command with an empty key list takes nothing but `cmd`
  // and `id`.
  for (auto& [k, v] : cmd.items()) {
    if (k == "cmd" || k == "id") continue;
    if (std::find(command.keys.begin(), command.keys.end(), k) == command.keys.end())
      throw CommandError("unknown key \"" + shortened(k) + "\"");
  }
}

// Must be called after a command has run its frames, because it copies the counters as they stand
// at that moment.
void stamp(CommandCall& c) {
  c.response["frame"] = c.engine.time.frameCount;
  c.response["time"] = c.engine.time.time;
}

Camera& mainCamera(Engine& e) {
  Camera* cam = e.mainCamera();
  if (!cam) throw CommandError("the scene has no main camera");
  return *cam;
}

// --- The built-in commands ----------------------------------------------------------------------

void cmdStep(CommandCall& c) {
  long long limit = maxFrames(c.automation);
  // Zero frames is allowed: nothing runs, and the answer still reports the current frame and time.
  long long n = c.has("frames") ? c.integer("frames", 0, limit) : 1;
  for (long long i = 0; i < n; ++i) c.automation.stepFrame();
  stamp(c);
}

// Read-outs for soak runs: what the scene holds and what its frames have cost so far.
void cmdStats(CommandCall& c) {
  Engine& e = c.engine;
  size_t objects = 0;
  // Objects with serial 0 are left out, the same ones that other answers show with a null oid.
  for (GameObject* o : e.objects())
    if (o->serial()) ++objects;
  c.response["objects"] = objects;
  size_t components = 0;
  // The engine's component list can hold null entries, so its size would overstate the count.
  for (Component* k : e.components())
    if (k) ++components;
  c.response["components"] = components;
  c.response["routines"] = e.routineCount();
  c.response["tweens"] = e.tweens.activeCount();
  c.response["frames"] = c.automation.framesStepped();
  c.response["frame_cpu_seconds"] = c.automation.frameCpuSeconds();
  stamp(c);
}

void cmdWait(CommandCall& c) {
  double s = c.number("seconds", 0, maxWaitSeconds(c.automation));
  // The end is fixed in unscaled time, so slowing or pausing the game's own clock does not
  // lengthen the wait.
  double end = c.engine.time.unscaledTime + s;
  // Whole frames run until the end is reached: if each adds 0.25 s, a wait of 0.6 takes three. The
  // 1e-9 tolerance avoids an extra frame when the summed time lands a hair short. The counter ends
  // the loop even if unscaled time stops advancing.
  for (long long n = maxFrames(c.automation) + 1; n > 0 && c.engine.time.unscaledTime + 1e-9 < end; --n)
    c.automation.stepFrame();
  stamp(c);
}

void cmdPointer(CommandCall& c) {
  std::string a = c.string("action");
  Input::PointerAction act;
  if (a == "down") act = Input::PointerAction::Down;
  else if (a == "move") act = Input::PointerAction::Move;
  else if (a == "up") act = Input::PointerAction::Up;
  else throw CommandError("\"action\" must be down, move or up");
  float x = static_cast<float>(c.number("x", -kMaxCoordinate, kMaxCoordinate));
  float y = static_cast<float>(c.number("y", -kMaxCoordinate, kMaxCoordinate));
  // Nothing reacts yet: the action waits in the input queue until a later `step` or `wait` runs a
  // frame.
  c.engine.input.queuePointer(act, x, y);
}

void cmdKey(CommandCall& c) {
  std::string k = c.string("key");
  if (k.empty() || k.size() > 32) throw CommandError("\"key\" must be a key name");
  // Single letters are stored in upper case, so "p" and "P" are the same key. Longer names pass
  // through with their case unchanged.
  if (k.size() == 1 && k[0] >= 'a' && k[0] <= 'z') k[0] = static_cast<char>(k[0] - 'a' + 'A');
  c.engine.input.queueKey(k);
}

// Goes straight to the button without the pointer queue, so the handler has run by the time the
// answer is sent. The checks run from general to specific, so the error tells a wrong object from
// a hidden one and from a disabled button.
void cmdClick(CommandCall& c) {
  GameObject& o = c.object();
  auto* b = o.get<Button>();
  if (!b) throw CommandError("\"" + o.path() + "\" is not a button");
  if (!o.activeInHierarchy()) throw CommandError("\"" + o.path() + "\" is hidden");
  if (!b->interactable || !b->enabled()) throw CommandError("\"" + o.path() + "\" is not clickable");
  b->click();
}

void cmdCall(CommandCall& c) {
  Component& comp = c.component();
  std::string op = c.string("op");
  const OpInfo* info = comp.classInfo().op(op);
  if (!info) throw CommandError(comp.classInfo().name + " has no operation \"" + op + "\"");
  // Leaving out `args` means an empty list, so operations without parameters can be called by name
  // alone.
  Json args = c.has("args") ? c.value("args") : Json::array();
  if (!args.is_array()) throw CommandError("\"args\" must be an array");
  checkStrings(args, "args");
  Json r;
  try {
    r = info->call(comp, args);
  } catch (const std::exception& ex) {
    // The operation converts its own arguments, so a wrong type or count shows up as an exception
    // from the call. Standard exceptions thrown further inside the operation get the same prefix.
    throw CommandError(std::string("bad arguments: ") + ex.what());
  }
  // An operation that returns nothing useful gives null, and the answer then has no `result` key
  // at all.
  if (!r.is_null()) c.response["result"] = r;
}

void cmdSet(CommandCall& c) {
  Component& comp = c.component();
  std::string field = c.string("field");
  const FieldInfo* f = comp.classInfo().field(field);
  if (!f) throw CommandError(comp.classInfo().name + " has no field \"" + field + "\"");
  const Json& v = c.value("value");
  checkStrings(v, "value");
  // The setter reports a refused value as text, not as an exception; an empty text means the field
  // was written.
  std::string err = f->set(comp, v);
  if (!err.empty()) throw CommandError("cannot set \"" + field + "\": " + err);
}

void cmdInspect(CommandCall& c) { c.response["object"] = Automation::inspect(c.object()); }

void cmdFind(CommandCall& c) {
  std::vector<GameObject*> found;
  // The keys are tried in this order and the first one present decides; the others are then not
  // read.
  if (c.has("behaviour")) {
    // There is one entry for each component found, so an object with two matching components is
    // listed twice.
    for (Component* comp : c.engine.findAllByType(c.string("behaviour"))) found.push_back(comp->owner());
  } else if (c.has("tag")) {
    found = c.engine.findAllWithTag(c.string("tag"));
  } else if (c.has("name")) {
    std::string n = c.string("name");
    for (GameObject* o : c.engine.objects())
      if (o->name == n && o->activeInHierarchy() && !o->pendingDestroy()) found.push_back(o);
  } else {
    throw CommandError("find needs one of \"behaviour\", \"tag\" or \"name\"");
  }
  // The two lists run in step: entry i of both describes the same object.
  Json paths = Json::array(), oids = Json::array();
  for (GameObject* o : found) {
    paths.push_back(o->path());
    oids.push_back(oidOf(*o));
  }
  c.response["paths"] = std::move(paths);
  c.response["oids"] = std::move(oids);
}

void cmdScreenPoint(CommandCall& c) {
  GameObject& o = c.object();
  Vec3 s = mainCamera(c.engine).worldToScreen(o.position(), c.engine.screenSize);
  c.response["x"] = s.x;
  c.response["y"] = s.y;
  c.response["z"] = s.z;
}

void cmdProject(CommandCall& c) {
  Camera& cam = mainCamera(c.engine);
  bool world = c.has("world"), screen = c.has("screen");
  // The two flags are equal when both keys are given or neither is, so one comparison refuses both
  // cases.
  if (world == screen) throw CommandError("project needs one of \"world\" or \"screen\"");
  if (world) {
    c.response["screen"] = vec(cam.worldToScreen(c.point("world", 3), c.engine.screenSize));
  } else {
    // A two-number point comes back with z at 0; the required `depth` then fills it in before the
    // camera uses it.
    Vec3 p = c.point("screen", 2);
    p.z = static_cast<float>(c.number("depth", -kMaxCoordinate, kMaxCoordinate));
    c.response["world"] = vec(cam.screenToWorld(p, c.engine.screenSize));
  }
}

void cmdPrefs(CommandCall& c) {
  Json p = Json::object();
  for (auto& [k, v] : c.engine.prefs().all()) {
    // The type is sent along with the value because JSON alone may not tell a stored int 1 from a
    // float 1. A new kind of stored value would need its own branch here, as the last one throws
    // for anything but a string.
    if (auto* i = std::get_if<int>(&v)) p[k] = {{"type", "int"}, {"value", *i}};
    else if (auto* f = std::get_if<float>(&v)) p[k] = {{"type", "float"}, {"value", *f}};
    else p[k] = {{"type", "string"}, {"value", std::get<std::string>(v)}};
  }
  c.response["prefs"] = std::move(p);
}

void cmdPrefSet(CommandCall& c) {
  std::string k = c.string("key");
  Prefs& prefs = c.engine.prefs();
  // A value the store refused holds in memory only: an error, not a save.
  auto saved = [&](bool ok) { if (!ok) throw CommandError(prefs.lastError()); };
  if (c.has("int")) {
    const Json& v = c.value("int");
    // The integer reader alone would accept 3.0 as a whole number. Here the JSON type must match
    // too, since the key is saved as an int.
    if (!v.is_number_integer()) throw CommandError("\"int\" must be an integer");
    saved(prefs.setInt(k, static_cast<int>(c.integer("int", INT32_MIN, INT32_MAX))));
  } else if (c.has("float")) {
    // The limits keep the double within what a float can hold before it is narrowed.
    saved(prefs.setFloat(k, static_cast<float>(c.number("float", -FLT_MAX, FLT_MAX))));
  } else if (c.has("string")) {
    saved(prefs.setString(k, c.string("string")));
  } else {
    throw CommandError("pref_set needs one of \"int\", \"float\" or \"string\"");
  }
}

void cmdPrefDelete(CommandCall& c) {
  if (!c.engine.prefs().deleteKey(c.string("key"))) throw CommandError(c.engine.prefs().lastError());
}

void cmdDevice(CommandCall& c) {
  if (c.has("network")) {
    // The parsed value goes to a local first, so an unknown name leaves the device's network as it
    // was.
    Reachability r;
    if (!parseReachability(c.string("network"), r)) throw CommandError("\"network\" must be none, carrier or local");
    c.engine.device.network = r;
  }
  if (c.has("memory_mb")) c.engine.device.memoryMb = static_cast<int>(c.integer("memory_mb", 0, 10000000));
}

void cmdAds(CommandCall& c) {
  auto& cfg = c.engine.adsSdk().config();
  // The changes are made on a copy and stored only when the whole object was accepted. A bad
  // `watch` after a good `fill` therefore changes nothing in the running SDK settings.
  ads::SdkConfig next = cfg;
  applyAdsJson(c.args, next);
  cfg = next;
}

void cmdLoadScene(CommandCall& c) {
  if (c.has("name")) {
    std::string n = c.string("name");
    // The lookup comes first so that an unknown name is answered as an error now, since the load
    // itself happens later.
    if (!SceneRegistry::find(n)) throw CommandError("no scene named \"" + n + "\"");
    c.engine.loadScene(n);
  } else if (c.has("index")) {
    // The full int range is let through on purpose: a negative or too large index then fails the
    // registry lookup and gets the message about scenes, not one about number ranges.
    int i = static_cast<int>(c.integer("index", INT_MIN, INT_MAX));
    if (!SceneRegistry::find(i)) throw CommandError("no scene with that build index");
    c.engine.loadScene(i);
  } else {
    throw CommandError("load_scene needs \"name\" or \"index\"");
  }
}

void cmdScreenshot(CommandCall& c) {
  // The callback is set by a front-end that can draw; without one the command is refused. It
  // reports failure by returning a non-empty text.
  if (!c.automation.screenshot) throw CommandError("screenshots need the windowed front-end");
  std::string err = c.automation.screenshot(c.string("path"));
  if (!err.empty()) throw CommandError(err);
}

// Sent as text because many JSON readers hold numbers as doubles, which would round a hash above
// 2^53.
void cmdHash(CommandCall& c) { c.response["hash"] = std::to_string(c.engine.stateHash()); }

void cmdHelp(CommandCall& c) {
  Json list = Json::array();
  // Reads the live table, so commands added by registration are listed along with the built-in
  // ones.
  for (auto& cmd : automationCommands()) list.push_back({{"cmd", cmd.name}, {"help", cmd.help}});
  c.response["commands"] = std::move(list);
}

// Only a flag is set: handleLine still sends this command's answer and then returns false to end
// the reading loop.
void cmdQuit(CommandCall& c) { c.automation.requestQuit(); }

// The argument keys of the built-in commands (docs/automation.md, "Commands").
bool addBuiltinKeys(std::vector<AutomationCommand>& t) {
  // Rows are matched to the table by command name. The commands without a row (`prefs`, `hash`,
  // `stats`, `help`, `quit`) keep an empty list and so refuse arguments. A new argument of a
  // built-in command must be added here, or checkKeys rejects it before the command runs.
  static const std::pair<const char*, std::vector<std::string>> keys[] = {
      {"step", {"frames"}},
      {"wait", {"seconds"}},
      {"pointer", {"action", "x", "y"}},
      {"key", {"key"}},
      {"click", {"path", "oid"}},
      {"call", {"path", "oid", "behaviour", "op", "args"}},
      {"set", {"path", "oid", "behaviour", "field", "value"}},
      {"inspect", {"path", "oid"}},
      {"find", {"behaviour", "tag", "name"}},
      {"screen_point", {"path", "oid"}},
      {"project", {"world", "screen", "depth"}},
      {"pref_set", {"key", "int", "float", "string"}},
      {"pref_delete", {"key"}},
      {"device", {"network", "memory_mb"}},
      {"ads", {"fill", "error", "latency", "watch", "show_error", "never_answer"}},
      {"consent", {"available", "required", "update_error", "load_error", "show_error", "latency", "dismiss",
                   "press", "reset"}},
      {"load_scene", {"name", "index"}},
      {"screenshot", {"path"}},
  };
  for (auto& cmd : t)
    for (auto& [name, k] : keys)
      if (cmd.name == name) cmd.keys = k;
  return true;
}

std::vector<AutomationCommand>& table() {
  // Built on the first call, so a registration made during static initialization finds it ready
  // whatever the order of the source files.
  static std::vector<AutomationCommand> t = {
      {"step", cmdStep, "`frames` (default 1, at most one game hour of frames): runs that many frames"},
      {"wait", cmdWait, "`seconds` (0 to 3600): runs frames until that much unscaled time has passed"},
      {"pointer", cmdPointer, "`action` (down, move, up), `x`, `y` in pixels: queued for the next frame"},
      {"key", cmdKey, "`key` (a key name such as \"P\"): pressed in the next frame"},
      {"click", cmdClick, "`path` or `oid` of a shown, clickable button: clicks it now"},
      {"call", cmdCall, "`path` or `oid`, `behaviour`, `op`, optional `args`: runs a registered operation"},
      {"set", cmdSet, "`path` or `oid`, `behaviour`, `field`, `value`: writes a registered field"},
      {"inspect", cmdInspect, "`path` or `oid`: the object's state"},
      {"find", cmdFind, "one of `behaviour`, `tag`, `name`: paths and oids of shown objects"},
      {"screen_point", cmdScreenPoint, "`path` or `oid`: the object's position on screen"},
      {"project", cmdProject, "`world` [x,y,z], or `screen` [x,y] and `depth`: through the main camera"},
      {"prefs", cmdPrefs, "every saved key with its type and value"},
      {"pref_set", cmdPrefSet, "`key` and one of `int`, `float`, `string`: writes a saved key"},
      {"pref_delete", cmdPrefDelete, "`key`: deletes a saved key"},
      {"device", cmdDevice, "`network` (none, carrier, local), `memory_mb`: device state"},
      {"ads", cmdAds, "`fill`, `error`, `latency`, `watch`, `show_error`, `never_answer`: the ads SDK's behaviour"},
      {"consent", handleConsentCommand,
       "`available`, `required`, errors, `latency`, `dismiss`, `press`, `reset`: the consent SDK; answers its state"},
      {"load_scene", cmdLoadScene, "`name` or `index`: loads a scene at the end of the next frame"},
      {"screenshot", cmdScreenshot, "`path` of a .png or .ppm file (windowed front-end only)"},
      {"hash", cmdHash, "the scene's state hash"},
      {"stats", cmdStats, "live scene objects, components, routines, tweens; frames stepped and their processor time"},
      {"help", cmdHelp, "every command with its one-line help"},
      {"quit", cmdQuit, "ends the run after the answer"},
  };
  // A static initializer runs once, which makes this fill in the keys on the first call only. It
  // must stay after the table it changes.
  static const bool keyed = addBuiltinKeys(t);
  (void)keyed;
  return t;
}

// The pointer refers into the vector, so it is good only until the next registration, which may
// move the elements.
const AutomationCommand* findCommand(const std::string& name) {
  for (auto& c : table())
    if (c.name == name) return &c;
  return nullptr;
}

}  // namespace

// --- Registration -----------------------------------------------------------------------------

bool registerAutomationCommand(AutomationCommand command) {
  // A taken name is refused, so a registered command cannot replace a built-in one or an earlier
  // registration. The lookup also builds the table, so the built-in commands are there before the
  // first addition.
  if (command.name.empty() || !command.run || findCommand(command.name)) return false;
  table().push_back(std::move(command));
  return true;
}

const std::vector<AutomationCommand>& automationCommands() { return table(); }

// --- Argument readers -------------------------------------------------------------------------

bool CommandCall::has(const char* key) const { return args.contains(key); }
const Json& CommandCall::value(const char* key) const { return needKey(args, key); }
std::string CommandCall::string(const char* key) const { return boundedString(args, key); }

bool CommandCall::boolean(const char* key) const {
  const Json& v = value(key);
  if (!v.is_boolean()) throw CommandError(quoted(key) + " must be true or false");
  return v.get<bool>();
}

double CommandCall::number(const char* key, double lo, double hi) const { return rangedNumber(args, key, lo, hi); }

long long CommandCall::integer(const char* key, long long lo, long long hi) const {
  const Json& v = value(key);
  std::string range = " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
  // JSON integers without a minus sign are parsed as unsigned, so this case comes first: 2^63 or
  // more would turn negative if read as long long. A negative `hi` is tested on its own because
  // its cast to unsigned would give a huge limit.
  if (v.is_number_unsigned()) {
    unsigned long long u = v.get<unsigned long long>();
    if (hi < 0 || u > static_cast<unsigned long long>(hi)) throw CommandError(quoted(key) + range);
    return static_cast<long long>(u);
  }
  if (v.is_number_integer()) {
    long long i = v.get<long long>();
    if (i < lo || i > hi) throw CommandError(quoted(key) + range);
    return i;
  }
  // Numbers written with a point or exponent are accepted when whole: 3.0 and 1e3 pass, 2.5 does
  // not.
  double d = finiteNumber(v, key);
  // Compared as doubles first: a double beyond the long long range must not be converted.
  if (d != std::floor(d) || d < static_cast<double>(lo) || d > static_cast<double>(hi))
    throw CommandError(quoted(key) + range);
  return static_cast<long long>(d);
}

Vec3 CommandCall::point(const char* key, size_t n) const {
  const Json& v = value(key);
  std::string shape = n == 2 ? "[x, y]" : "[x, y, z]";
  if (!v.is_array() || v.size() != n) throw CommandError(quoted(key) + " must be " + shape);
  // The array has room for three numbers, so `n` must be 2 or 3. With 2, z stays 0.
  float xyz[3] = {0, 0, 0};
  for (size_t i = 0; i < n; ++i) {
    if (!v[i].is_number()) throw CommandError(quoted(key) + " must be " + shape + " of numbers");
    double d = v[i].get<double>();
    // The finite test is needed beside the size test, because NaN is not greater than any limit.
    if (!std::isfinite(d) || std::fabs(d) > kMaxCoordinate)
      throw CommandError(quoted(key) + " coordinates must be within " + numberText(kMaxCoordinate));
    xyz[i] = static_cast<float>(d);
  }
  return {xyz[0], xyz[1], xyz[2]};
}

GameObject& CommandCall::object() const {
  // The oid wins when both keys are given, and `path` is then not read. Unlike a name path, it
  // still finds the object after a rename or a move to another parent.
  if (has("oid")) {
    long long oid = integer("oid", 1, LLONG_MAX);
    GameObject* o = automation.objectById(static_cast<unsigned long long>(oid));
    if (!o) throw CommandError("no object with oid " + std::to_string(oid));
    return *o;
  }
  if (!has("path")) throw CommandError("missing \"path\" or \"oid\"");
  std::string p = string("path");
  GameObject* o = engine.findPath(p);
  if (!o) throw CommandError("no object at \"" + p + "\"");
  return *o;
}

Component& CommandCall::component() const {
  // The object is resolved first, so a wrong path is reported before a missing behaviour.
  GameObject& o = object();
  std::string type = string("behaviour");
  Component* comp = o.findComponent(type);
  if (!comp) throw CommandError("\"" + o.path() + "\" has no " + type);
  return *comp;
}

// --- The interface ----------------------------------------------------------------------------

Automation::Automation(Engine& engine, Output out, double dt) : engine_(engine), out_(std::move(out)), dt_(dt) {
  // Every engine event goes to the output unchanged. Both callbacks hold `this`, so the object
  // must stay at its address while they are registered.
  listener_ = engine_.addEventListener([this](const Json& ev) { out_(ev); });
  sink_ = engine_.log.addSink([this](const LogEntry& e) {
    Json ev{{"event", "log"}, {"level", logLevelName(e.level)}, {"text", e.text}};
    // Log entries are emitted as events, not written out directly. They reach the output through
    // the listener above, and other event listeners see them too.
    engine_.emit(std::move(ev));
  });
}

Automation::~Automation() {
  // The engine must outlive this object: both registrations are withdrawn here, before the members
  // that the callbacks use are gone.
  engine_.removeEventListener(listener_);
  engine_.log.removeSink(sink_);
}

namespace {
double threadCpuSeconds() {
  // This clock counts only the processor time of the calling thread, so sleeping and work on other
  // threads are not included.
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
}  // namespace

void Automation::stepFrame() {
  // The cost covers the engine's frame alone. The hook runs after both totals are updated, so its
  // own time is left out and it sees counts that include the frame just run.
  const double before = threadCpuSeconds();
  engine_.frame(dt_);
  frameCpuSeconds_ += threadCpuSeconds() - before;
  ++framesStepped_;
  if (afterFrame) afterFrame();
}

GameObject* Automation::objectById(unsigned long long oid) const {
  for (GameObject* o : engine_.objects())
    if (o->serial() == oid) return o;
  return nullptr;
}

Json Automation::inspect(const GameObject& o) {
  Json j;
  j["oid"] = oidOf(o);
  j["name"] = o.name;
  j["path"] = o.path();
  // `active` is the object's own switch, while `visible` also depends on its parents: a
  // switched-on child of a hidden panel has true and false.
  j["active"] = o.activeSelf();
  j["visible"] = o.activeInHierarchy();
  j["tag"] = o.tag;
  j["layer"] = o.layer();
  j["position"] = vec(o.position());
  j["rotation"] = vec(o.eulerAngles());
  j["scale"] = vec(o.lossyScale());
  Json ch = Json::array();
  // Children are given by name only, so inspecting a large tree stays one level deep.
  for (auto& c : o.children()) ch.push_back(c->name);
  j["children"] = ch;
  Json widgets = Json::array();
  Json behaviours = Json::array();
  for (auto& c : o.components()) {
    // The casts are separate tests, and each component also gets a `behaviours` entry below. A
    // text therefore shows up in both lists, once by kind and once by its registered fields.
    if (auto* t = dynamic_cast<const Text*>(c.get())) widgets.push_back({{"kind", "text"}, {"text", t->text}});
    if (auto* im = dynamic_cast<const Image*>(c.get()))
      widgets.push_back({{"kind", "image"}, {"color", FieldTraits<Color>::to(im->color)}, {"sprite", im->sprite},
                         {"fill", im->fillAmount}});
    if (auto* b = dynamic_cast<const Button*>(c.get()))
      widgets.push_back({{"kind", "button"}, {"clickable", b->interactable}});
    if (auto* s = dynamic_cast<const Slider*>(c.get()))
      widgets.push_back({{"kind", "slider"}, {"value", s->value}, {"min", s->minValue}, {"max", s->maxValue}});
    Json fields = Json::object();
    for (auto& f : c->classInfo().fields) fields[f.name] = f.get(*c);
    behaviours.push_back({{"type", c->classInfo().name}, {"enabled", c->enabled()}, {"fields", fields}});
  }
  j["widgets"] = widgets;
  j["behaviours"] = behaviours;
  return j;
}

bool Automation::readLine(std::istream& in, std::string& line) {
  line.clear();
  // The second argument keeps leading white space, which would otherwise be skipped along with
  // empty lines. The guard fails once the stream has ended, which is how the call after the last
  // line returns false.
  std::istream::sentry ok(in, true);
  if (!ok) return false;
  std::streambuf* buf = in.rdbuf();
  bool any = false;
  for (;;) {
    int ch = buf->sbumpc();
    if (ch == std::char_traits<char>::eof()) {
      // Reading the buffer directly does not mark the stream, so the end is recorded by hand. A
      // last line without a newline still counts: "a\nb" gives "a", then "b", then false.
      in.setstate(std::ios::eofbit);
      return any;
    }
    any = true;
    if (ch == '\n') return true;
    // One byte past the limit marks the line as too long; the rest is read and dropped.
    if (line.size() <= kMaxLineBytes) line.push_back(static_cast<char>(ch));
  }
}

bool Automation::handleLine(const std::string& line) {
  // A carriage return counts as blank, so an empty line with Windows line ends is also skipped,
  // without any answer.
  size_t first = line.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return true;  // blank lines are ignored
  Json resp;
  if (line.size() > kMaxLineBytes) {
    resp = {{"ok", false}, {"error", "line longer than " + std::to_string(kMaxLineBytes) + " bytes"}};
  } else if (nestingDepth(line, kMaxDepth) > kMaxDepth) {
    resp = {{"ok", false}, {"error", "JSON nested deeper than " + std::to_string(kMaxDepth) + " levels"}};
  } else {
    // The last argument makes a syntax error come back as a discarded value instead of an
    // exception.
    Json cmd = Json::parse(line, nullptr, false);
    if (cmd.is_discarded()) resp = {{"ok", false}, {"error", "malformed JSON"}};
    else resp = handle(cmd);
  }
  // Sent after the command has finished, so events raised while it ran come out before its answer.
  // Each line that is not blank gets exactly one answer.
  out_(resp);
  return !quit_;
}

Json Automation::handle(const Json& cmd) {
  Json resp{{"ok", true}};
  const Json* id = nullptr;
  if (cmd.is_object()) {
    // The id is looked up before anything can fail, so error answers carry it too and a client can
    // match them to their requests.
    auto it = cmd.find("id");
    if (it != cmd.end()) id = &*it;
  }
  try {
    if (!cmd.is_object()) throw CommandError("a command must be a JSON object");
    auto it = cmd.find("cmd");
    if (it == cmd.end()) throw CommandError("missing \"cmd\"");
    if (!it->is_string()) throw CommandError("\"cmd\" must be a string");
    const std::string& name = it->get_ref<const std::string&>();
    const AutomationCommand* command = findCommand(name);
    if (!command) throw CommandError("unknown command \"" + shortened(name) + "\"");
    // Done before the call is built, so a command with an unknown key has no effect at all.
    checkKeys(cmd, *command);
    CommandCall call(*this, engine_, cmd, resp);
    command->run(call);
  } catch (const std::exception& ex) {
    // The whole answer is replaced, so values the command had stored before failing are dropped.
    // The id is added after this point and survives.
    resp = {{"ok", false}, {"error", ex.what()}};
  } catch (...) {
    // Catches what does not derive from std::exception, so that a failing command still gets an
    // answer and the loop goes on.
    resp = {{"ok", false}, {"error", "internal error"}};
  }
  if (id) resp["id"] = *id;
  return resp;
}

void applyAdsJson(const Json& j, ads::SdkConfig& c) {
  if (!j.is_object()) throw CommandError("ads settings must be an object");
  // The --ads option reads the same object: its keys are checked here too.
  static const AutomationCommand ads{"ads", nullptr, "", {"fill", "error", "latency", "watch", "show_error", "never_answer"}};
  // `cmd` and `id` pass this check, which is why cmdAds can hand over its whole command object.
  checkKeys(j, ads);
  auto text = [&](const char* key, std::optional<std::string>& slot) {
    // Indexing a const object needs the key to exist, so each call below is guarded by `contains`.
    // Null clears the stored error, text replaces it, and a missing key leaves it alone.
    const Json& v = j[key];
    if (v.is_null()) slot.reset();
    else if (v.is_string()) slot = boundedString(j, key);
    else throw CommandError(quoted(key) + " must be a text or null");
  };
  // Settings are written one at a time, and a later key can still throw. A caller that wants all
  // or nothing must pass a copy.
  if (j.contains("fill")) {
    if (!j["fill"].is_boolean()) throw CommandError("\"fill\" must be true or false");
    c.fill = j["fill"].get<bool>();
  }
  if (j.contains("error")) text("error", c.error);
  if (j.contains("latency")) c.latency = rangedNumber(j, "latency", 0, 3600);
  if (j.contains("watch")) {
    std::string w = boundedString(j, "watch");
    if (w == "reward") c.watch = ads::SdkConfig::Watch::Reward;
    else if (w == "close") c.watch = ads::SdkConfig::Watch::Close;
    else throw CommandError("\"watch\" must be reward or close");
  }
  if (j.contains("show_error")) text("show_error", c.showError);
  if (j.contains("never_answer")) {
    if (!j["never_answer"].is_boolean()) throw CommandError("\"never_answer\" must be true or false");
    c.neverAnswer = j["never_answer"].get<bool>();
  }
}

}  // namespace velto
