/*
 * Records a run as JSON lines and plays it back, comparing the game's state on the way. Recorder
 * writes a header with the start settings, then inputs stamped with the frame count, a motion hash
 * for each frame and periodic object digests. Replayer loads those lines, supplies options for an
 * equal engine, and feeds the inputs back before the frames they belong to. Both sides call the
 * same digest functions, so any change to these makes older recordings differ. A Replayer is used
 * in the order load, options, prepare, then step until it returns false.
 */
#include "app/replay.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <istream>
#include <ostream>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "app/headless.h"
#include "engine/field_text.h"
#include "engine/ads_sdk.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/reachability.h"
#include "engine/time.h"

namespace velto {

namespace {

// Written as the header's "replay" value; load refuses a file with any other number.
constexpr int kFormat = 1;

// Start values and multipliers of the digests. Recorded hashes depend on them, so changing one
// makes existing recordings diverge.
constexpr uint32_t kFnv32 = 2166136261u, kFnvPrime32 = 16777619u;
constexpr uint64_t kFnv64 = 1469598103934665603ULL, kFnvPrime64 = 1099511628211ULL;

void mixBytes(uint32_t& h, const void* p, size_t n) {
  auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) { h ^= b[i]; h *= kFnvPrime32; }
}

// Folds in a whole 64-bit word with one multiplication, so its result differs from feeding the
// same bytes to mixBytes.
void mixWord(uint64_t& h, uint64_t w) { h = (h ^ w) * kFnvPrime64; }
void mixVec(uint64_t& h, Vec3 v) {
  // Hashes the exact bits, not the value: 0.0 and -0.0 compare equal but give different hashes.
  mixWord(h, std::bit_cast<uint32_t>(v.x));
  mixWord(h, std::bit_cast<uint32_t>(v.y));
  mixWord(h, std::bit_cast<uint32_t>(v.z));
}

// FNV-1a over the text of every field, fed as it is written.
struct Fnv32Sink final : TextSink {
  uint32_t h = kFnv32;
  void write(const char* p, size_t n) override { mixBytes(h, p, n); }
};

uint32_t objectDigest(const GameObject& o) {
  Fnv32Sink sink;
  // A reference to the sink's running hash, so the raw bytes below and the field text written
  // later continue one digest. The order of the steps is part of the result.
  uint32_t& h = sink.h;
  mixBytes(h, o.name.data(), o.name.size());
  mixBytes(h, o.tag.data(), o.tag.size());
  bool a = o.activeSelf();
  mixBytes(h, &a, 1);
  Vec3 p = o.localPosition(), s = o.localScale();
  Quat q = o.localRotation();
  mixBytes(h, &p, sizeof p);
  mixBytes(h, &q, sizeof q);
  mixBytes(h, &s, sizeof s);
  for (auto& c : o.components())
    for (auto& f : c->classInfo().fields) f.text(*c, sink);
  return h;
}

std::string hex(uint64_t v, int digits) {
  // Room for 16 digits and the terminator. The width is a minimum, padded with zeros: 42 in 8
  // digits gives "0000002a".
  char buf[17];
  std::snprintf(buf, sizeof buf, "%0*llx", digits, static_cast<unsigned long long>(v));
  return buf;
}

// Reads exactly n lower-case digits from position at, the form hex writes. "1f" gives 1, then 1 *
// 16 + 15 = 31. On a short string or a bad digit, out is left alone.
bool parseHex(const std::string& s, size_t at, size_t n, uint64_t& out) {
  if (at + n > s.size()) return false;
  uint64_t v = 0;
  for (size_t i = at; i < at + n; ++i) {
    char c = s[i];
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    v = v << 4 | static_cast<uint64_t>(d);
  }
  out = v;
  return true;
}

const char* pointerName(Input::PointerAction a) {
  switch (a) {
    case Input::PointerAction::Down: return "down";
    case Input::PointerAction::Move: return "move";
    case Input::PointerAction::Up: return "up";
  }
  return "move";
}

// Commands that change nothing a replay must redo: readers, and those recorded otherwise
// (frames are recorded by the recorder itself, pointer and key through the input queue).
bool recordedCommand(const std::string& name) {
  static const char* const skip[] = {"step", "wait", "pointer", "key", "inspect", "find", "screen_point",
                                     "project", "prefs", "hash", "help", "screenshot", "quit"};
  for (const char* s : skip)
    if (name == s) return false;
  // A name not listed above is recorded, so a new command that only reads is replayed as well
  // until it is added.
  return true;
}

Json prefsJson(const Prefs& prefs) {
  Json p = Json::object();
  for (auto& [k, v] : prefs.all()) {
    // The type is stored beside the value because a JSON number alone does not tell an int
    // preference from a float one; prepare picks the setter by it.
    if (auto* i = std::get_if<int>(&v)) p[k] = {{"type", "int"}, {"value", *i}};
    else if (auto* f = std::get_if<float>(&v)) p[k] = {{"type", "float"}, {"value", *f}};
    else p[k] = {{"type", "string"}, {"value", std::get<std::string>(v)}};
  }
  return p;
}

}  // namespace

// --- Digests ----------------------------------------------------------------------------------

void digestScene(const Engine& e, SceneDigest& out) {
  out.objects.clear();
  uint64_t h = kFnv64;
  for (const GameObject* o : e.objects()) {
    uint32_t d = objectDigest(*o);
    // Entries keep the order of e.objects(), and compareCheck relies on this to find an object by
    // its index. The order also affects the hash.
    out.objects.emplace_back(o->serial(), d);
    mixWord(h, o->serial());
    mixWord(h, d);
  }
  // The clock is mixed in too, so equal objects at a different game time still count as a
  // difference.
  mixWord(h, std::bit_cast<uint64_t>(e.time.time));
  out.hash = h;
}

// A cheaper hash than digestScene, taken every frame: it covers the active flag and local
// transform of each object but no names, tags or component fields. A change in those shows only at
// the next check.
uint32_t motionHash(const Engine& e) {
  uint64_t h = kFnv64;
  for (const GameObject* o : e.objects()) {
    // The active flag takes the lowest bit: serial 5 gives 11 when active and 10 when not.
    mixWord(h, o->serial() << 1 | (o->activeSelf() ? 1 : 0));
    mixVec(h, o->localPosition());
    Quat q = o->localRotation();
    mixWord(h, std::bit_cast<uint64_t>(std::array<float, 2>{q.x, q.y}));
    mixWord(h, std::bit_cast<uint64_t>(std::array<float, 2>{q.z, q.w}));
    mixVec(h, o->localScale());
  }
  // Folds the upper half into the lower, so all 64 bits count in the 8 hex digits stored per
  // frame.
  return static_cast<uint32_t>(h ^ (h >> 32));
}

// --- Recorder ---------------------------------------------------------------------------------

Recorder::Recorder(Engine& e, const Options& o, Def def) : e_(e), def_(def) {
  Json h{{"replay", kFormat},
         {"version", kVersion},
         {"seed", o.seed},
         {"scene", o.scene ? Json(*o.scene) : Json(nullptr)},
         {"build_index", o.buildIndex ? Json(*o.buildIndex) : Json(nullptr)},
         {"dt", o.dt},
         {"width", o.width},
         {"height", o.height},
         {"network", reachabilityName(o.network)},
         {"memory_mb", o.memoryMb},
         {"ads", o.ads},
         {"front_end", def.frontEnd},
         {"prefs", prefsJson(e.prefs())}};
  // The preferences are copied into the header here, so the recorder has to be made before the
  // game changes them; runHeadless makes it before the first scene loads.
  header_ = h.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (def_.stream) *def_.stream << header_ << '\n';
  lastScreen_ = e.screenSize;
  // The small addition keeps a sum of frame times that lands just under a whole second, such as
  // 0.9999999999, from counting as the second before.
  lastSecond_ = static_cast<long long>(std::floor(e.time.unscaledTime + 1e-9));
  motionFrom_ = e.time.frameCount + 1;
  // The hooks hold this recorder's address, so it must stay in place while they are set, and the
  // engine must outlive it because the destructor clears them.
  e.input.onPointer = [this](Input::PointerAction a, float x, float y) {
    write({{"f", e_.time.frameCount}, {"pointer", pointerName(a)}, {"x", x}, {"y", y}});
  };
  e.input.onKey = [this](const std::string& key) { write({{"f", e_.time.frameCount}, {"key", key}}); };
}

Recorder::~Recorder() {
  e_.input.onPointer = nullptr;
  e_.input.onKey = nullptr;
}

void Recorder::write(const Json& record, bool isCheck, bool full) {
  std::string line = record.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (def_.stream) {
    *def_.stream << line << '\n';
    if (isCheck) def_.stream->flush();  // a run that dies keeps what it had
  }
  if (!def_.keep) return;
  // From here on the line is kept in memory for save(). Inputs are kept from the start of the run,
  // since a replay needs them all; only checks are dropped with age.
  uint64_t f = record["f"].get<uint64_t>();
  if (!isCheck) {
    inputs_.push_back(std::move(line));
    return;
  }
  checks_.push_back({f, e_.time.unscaledTime, full, std::move(line)});
  // The ring: drop checks older than the window, keeping a full one at its start.
  double oldest = e_.time.unscaledTime - def_.checkSeconds;
  // With checks at 10, 11, 12 and 13 seconds, full ones at 10 and 12, and oldest at 12.5, keepFrom
  // ends at 2 and the first two go. Starting on a full check matters because the others list only
  // changes.
  size_t keepFrom = 0;
  for (size_t i = 0; i < checks_.size() && checks_[i].time <= oldest; ++i)
    if (checks_[i].full) keepFrom = i;
  checks_.erase(checks_.begin(), checks_.begin() + static_cast<std::ptrdiff_t>(keepFrom));
}

void Recorder::command(const Json& cmd) {
  // Skips what a replay could not redo: input after the end record, values that are not objects,
  // and commands without a text name.
  if (finished_ || !cmd.is_object()) return;
  auto it = cmd.find("cmd");
  if (it == cmd.end() || !it->is_string() || !recordedCommand(it->get<std::string>())) return;
  write({{"f", e_.time.frameCount}, {"cmd", cmd}});
}

void Recorder::commandLine(const std::string& line) {
  // Lines over the automation's own limit are dropped before any parsing.
  if (line.size() > automation_limits::kMaxLineBytes) return;
  Json cmd = Json::parse(line, nullptr, false);
  if (!cmd.is_discarded()) command(cmd);
}

void Recorder::video(bool watched) {
  if (!finished_) write({{"f", e_.time.frameCount}, {"video", watched}});
}

void Recorder::form(consent::Choice choice) {
  if (!finished_) write({{"f", e_.time.frameCount}, {"form", consent::choiceName(choice)}});
}

void Recorder::frameDone() {
  if (finished_) return;
  uint64_t f = e_.time.frameCount;
  // The time step and screen size the frame just ran with take effect before it.
  if (e_.time.unscaledDeltaTime != lastDt_) {
    lastDt_ = e_.time.unscaledDeltaTime;
    // The frame count has already moved on, so a step first seen after frame 10 is stamped 9. The
    // replayer then applies it when its count is 9, just before running frame 10.
    write({{"f", f - 1}, {"dt", lastDt_}});
  }
  if (e_.screenSize.x != lastScreen_.x || e_.screenSize.y != lastScreen_.y) {
    lastScreen_ = e_.screenSize;
    write({{"f", f - 1}, {"screen", {lastScreen_.x, lastScreen_.y}}});
  }
  // Adds 8 digits per frame; the first belongs to frame motionFrom_, and check() empties the
  // string.
  motion_ += hex(motionHash(e_), 8);
  auto second = static_cast<long long>(std::floor(e_.time.unscaledTime + 1e-9));
  if (second > lastSecond_) {
    lastSecond_ = second;
    check();
  }
}

void Recorder::check() {
  uint64_t f = e_.time.frameCount;
  digestScene(e_, digest_);
  bool full = checksSinceFull_ == 0;
  // With fullCheckEvery at 3 the counter runs 0, 1, 2, 0, so every third check is full. Zero or a
  // negative setting makes every check full.
  if (++checksSinceFull_ >= std::max(def_.fullCheckEvery, 1)) checksSinceFull_ = 0;
  Json objects = Json::array();
  Json gone = Json::array();
  std::unordered_map<uint64_t, uint32_t> now;
  now.reserve(digest_.objects.size());
  for (auto& [oid, d] : digest_.objects) {
    now.emplace(oid, d);
    auto it = lastDigests_.find(oid);
    // A partial check lists only objects that are new or whose digest changed since the last
    // check.
    if (full || it == lastDigests_.end() || it->second != d) objects.push_back({oid, d});
  }
  // A full check replaces the replayer's whole table, so removed objects need naming only in
  // partial ones.
  if (!full)
    for (auto& [oid, d] : lastDigests_)
      if (!now.count(oid)) gone.push_back(oid);
  lastDigests_ = std::move(now);
  Json rec{{"f", f}, {"t", e_.time.time}, {"check", hex(digest_.hash, 16)}, {"motion_from", motionFrom_},
           {"motion", motion_}, {"objects", std::move(objects)}};
  if (full) rec["full"] = true;
  if (!gone.empty()) rec["gone"] = std::move(gone);
  motion_.clear();
  motionFrom_ = f + 1;
  write(rec, true, full);
}

void Recorder::finish() {
  if (finished_) return;
  // Frames run since the last check would otherwise leave no motion hashes in the file, and a
  // difference there would go unseen.
  if (!motion_.empty()) check();
  write({{"f", e_.time.frameCount}, {"end", true}});
  finished_ = true;
  if (def_.stream) def_.stream->flush();
}

// Returns an empty string on success and the reason otherwise.
std::string Recorder::save(const std::string& path) const {
  if (!def_.keep) return "this run keeps no replay";
  if (checks_.empty()) return "nothing to save yet (the first check comes after one second)";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return "cannot write " + path;
  out << header_ << '\n';
  // The run up to the last check: its inputs from the start, the checks of the ring.
  uint64_t end = checks_.back().frame;
  for (const std::string& line : inputs_) out << line << '\n';
  for (const Kept& k : checks_) out << k.line << '\n';
  out << Json{{"f", end}, {"end", true}}.dump() << '\n';
  // Flushed before the stream is tested, so a failure to write buffered data is reported too.
  out.flush();
  return out ? "" : "cannot write " + path;
}

// --- Report -----------------------------------------------------------------------------------

std::string ReplayReport::summary() const {
  // A long object path is cut to fit this buffer; toJson gives it whole under "object".
  char buf[512];
  if (!diverged) {
    std::snprintf(buf, sizeof buf, "replay matched: %llu frames, %d state checks",
                  static_cast<unsigned long long>(frames), checks);
    return buf;
  }
  if (objectsDiffering == 0) {
    // Objects moved otherwise for a while and came back (a carried stack follows the finger).
    std::snprintf(buf, sizeof buf,
                  "replay diverged at frame %llu (%.3f s): objects moved otherwise, and no object differs any more at "
                  "the check of frame %llu",
                  static_cast<unsigned long long>(frame), time, static_cast<unsigned long long>(checkFrame));
    return buf;
  }
  std::string what = "first differing object \"" + object + "\"" + (oid ? " (oid " + std::to_string(oid) + ")" : "");
  std::snprintf(buf, sizeof buf, "replay diverged at frame %llu (%.3f s): %s; %d objects differ at the check of frame %llu",
                static_cast<unsigned long long>(frame), time, what.c_str(), objectsDiffering,
                static_cast<unsigned long long>(checkFrame));
  return buf;
}

Json ReplayReport::toJson() const {
  Json j{{"replay", diverged ? "diverged" : "matched"}, {"frames", frames}, {"checks", checks}};
  if (diverged) {
    j["frame"] = frame;
    j["time"] = time;
    j["check_frame"] = checkFrame;
    j["object"] = object.empty() ? Json(nullptr) : Json(object);
    j["oid"] = oid ? Json(oid) : Json(nullptr);
    j["objects_differing"] = objectsDiffering;
  }
  j["summary"] = summary();
  return j;
}

// --- Replayer ---------------------------------------------------------------------------------

bool Replayer::load(std::istream& in, std::string& error) {
  std::string line;
  // Counts blank lines too, so the number in a message matches the line in the file.
  size_t n = 0;
  uint64_t last = 0;
  bool ended = false;
  // The at() and get() calls below throw on a missing key or a wrong type; the handler turns that
  // into a message with the line number.
  try {
    while (Automation::readLine(in, line)) {
      ++n;
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      Json j = Json::parse(line, nullptr, false);
      if (j.is_discarded() || !j.is_object()) {
        error = "line " + std::to_string(n) + " is not a JSON object";
        return false;
      }
      // A null header_ marks that the header is still to come, so the first line that is not blank
      // must be it.
      if (header_.is_null()) {
        if (!j.contains("replay") || j["replay"] != kFormat) {
          error = "not a replay file (its first line has no \"replay\": 1)";
          return false;
        }
        header_ = std::move(j);
        version_ = header_.value("version", "");
        dt_ = header_.value("dt", 1.0 / 60.0);
        continue;
      }
      if (!j.contains("f") || !j["f"].is_number_unsigned()) {
        error = "line " + std::to_string(n) + " has no frame \"f\"";
        return false;
      }
      uint64_t f = j["f"].get<uint64_t>();
      last = std::max(last, f);
      if (j.contains("end")) {
        endFrame_ = f;
        ended = true;
      } else if (j.contains("check")) {
        Check c{f, 0, j.value("full", false), {}, {}};
        uint64_t h = 0;
        if (!parseHex(j["check"].get<std::string>(), 0, 16, h)) {
          error = "line " + std::to_string(n) + ": bad check hash";
          return false;
        }
        c.hash = h;
        for (auto& o : j.at("objects")) c.objects.emplace_back(o.at(0).get<uint64_t>(), o.at(1).get<uint32_t>());
        if (j.contains("gone"))
          for (auto& g : j["gone"]) c.gone.push_back(g.get<uint64_t>());
        const std::string& m = j.at("motion").get_ref<const std::string&>();
        uint64_t from = j.at("motion_from").get<uint64_t>();
        // With motion_from 61 and 16 digits, the first 8 are stored for frame 61 and the next 8
        // for frame 62. A leftover of fewer than 8 digits is ignored.
        for (size_t i = 0; i + 8 <= m.size(); i += 8) {
          uint64_t v = 0;
          if (!parseHex(m, i, 8, v)) {
            error = "line " + std::to_string(n) + ": bad motion hash";
            return false;
          }
          motion_[from + i / 8] = static_cast<uint32_t>(v);
        }
        checks_.push_back(std::move(c));
      } else {
        // Kept undecoded; applyInputs finds out what kind of input it is.
        records_.push_back({f, std::move(j)});
      }
    }
  } catch (const std::exception& ex) {
    error = "line " + std::to_string(n) + ": " + ex.what();
    return false;
  }
  if (header_.is_null()) {
    error = "an empty file is not a replay";
    return false;
  }
  if (!ended) endFrame_ = last;  // a recording cut short plays as far as it reaches
  // The recorder stamps time steps and screen sizes one frame back, so lines can be out of frame
  // order. A stable sort keeps inputs of the same frame in the order they happened.
  std::stable_sort(records_.begin(), records_.end(), [](auto& a, auto& b) { return a.frame < b.frame; });
  std::stable_sort(checks_.begin(), checks_.end(), [](auto& a, auto& b) { return a.frame < b.frame; });
  return true;
}

Options Replayer::options() const {
  Options o;
  o.seed = header_.value("seed", uint64_t{1});
  // The recorder writes null for a scene that was not chosen, so the type is tested as well as the
  // key.
  if (header_.contains("scene") && header_["scene"].is_string()) o.scene = header_["scene"].get<std::string>();
  if (header_.contains("build_index") && header_["build_index"].is_number_integer())
    o.buildIndex = header_["build_index"].get<int>();
  o.dt = dt_;
  o.width = header_.value("width", 540);
  o.height = header_.value("height", 960);
  parseReachability(header_.value("network", std::string("local")), o.network);
  o.memoryMb = header_.value("memory_mb", 4096);
  if (header_.contains("ads") && header_["ads"].is_object()) o.ads = header_["ads"];
  o.savePath = ":memory:";  // a replay never touches the player's progress
  return o;
}

// Must run before the first scene loads, so start-up code finds the recorded preferences and the
// presenters already in place.
void Replayer::prepare(Engine& e) {
  e_ = &e;
  if (header_.contains("prefs") && header_["prefs"].is_object())
    for (auto& [k, v] : header_["prefs"].items()) {
      std::string type = v.value("type", "");
      if (type == "int") e.prefs().setInt(k, v.at("value").get<int>());
      else if (type == "float") e.prefs().setFloat(k, v.at("value").get<float>());
      else if (type == "string") e.prefs().setString(k, v.at("value").get<std::string>());
    }
  if (header_.value("front_end", false)) {
    // Held open until the recorded answer, as the player's overlay held them.
    e.adsSdk().setPresenter([](ads::ShowSession) {});
    e.consentSdk().setPresenter([](consent::FormSession) {});
  }
  for (auto& r : records_)
    if (r.body.contains("cmd")) {
      // Made only if the recording holds a command. Its answers are discarded, as the report is
      // the replay's only output.
      automation_ = std::make_unique<Automation>(e, [](const Json&) {}, dt_);
      break;
    }
}

void Replayer::applyInputs() {
  Engine& e = *e_;
  uint64_t f = e.time.frameCount;
  // nextRecord_ only moves forward, so each record is handled once. Recorded commands leave out
  // step and wait, which recordedCommand rejects.
  for (; nextRecord_ < records_.size() && records_[nextRecord_].frame <= f; ++nextRecord_) {
    const Json& r = records_[nextRecord_].body;
    if (records_[nextRecord_].frame < f) continue;  // before the replay's start: nothing to redo
    // Stays in force for this and later frames until another record changes it.
    if (auto it = r.find("dt"); it != r.end()) dt_ = it->get<double>();
    else if (auto it = r.find("screen"); it != r.end()) e.screenSize = {it->at(0).get<float>(), it->at(1).get<float>()};
    else if (auto it = r.find("pointer"); it != r.end()) {
      std::string a = it->get<std::string>();
      auto act = a == "down" ? Input::PointerAction::Down : a == "up" ? Input::PointerAction::Up : Input::PointerAction::Move;
      e.input.queuePointer(act, r.at("x").get<float>(), r.at("y").get<float>());
    } else if (auto it = r.find("key"); it != r.end()) e.input.queueKey(it->get<std::string>());
    else if (auto it = r.find("cmd"); it != r.end()) {
      if (automation_) automation_->handle(*it);
    } else if (auto it = r.find("video"); it != r.end()) e.adsSdk().finishShow(it->get<bool>());
    else if (auto it = r.find("form"); it != r.end()) {
      consent::Choice c;
      if (consent::parseChoice(it->get<std::string>(), c)) e.consentSdk().press(c);
    }
  }
}

// The frame given is the first one known to differ, which can be earlier than the frame now
// reached.
void Replayer::stop(uint64_t frame) {
  report_.diverged = true;
  report_.frame = frame;
  done_ = true;
}

void Replayer::compareCheck(const Check& c) {
  Engine& e = *e_;
  digestScene(e, digest_);
  if (c.full) {
    recorded_.clear();
    recordedValid_ = true;
  }
  // Brings the table up to date even when the check matches, because later partial checks build on
  // it.
  for (auto& [oid, d] : c.objects) recorded_[oid] = d;
  for (uint64_t g : c.gone) recorded_.erase(g);
  if (digest_.hash == c.hash && !firstMotionMiss_) {
    ++report_.checks;
    return;
  }
  // After a motion miss the time was already taken at that frame and must not be overwritten.
  if (!firstMotionMiss_) report_.time = e.time.time;
  report_.checkFrame = c.frame;
  // Until a full check has been read the table may lack objects, and comparing against it would
  // blame objects that never differed.
  if (recordedValid_) {
    const auto& objs = e.objects();
    std::unordered_set<uint64_t> live;
    for (size_t i = 0; i < digest_.objects.size(); ++i) {
      auto [oid, d] = digest_.objects[i];
      live.insert(oid);
      auto it = recorded_.find(oid);
      if (it != recorded_.end() && it->second == d) continue;
      // Counts every differing object but names only the first.
      if (report_.objectsDiffering++ == 0) {
        report_.object = objs[i]->path();
        report_.oid = oid;
      }
    }
    // Second pass for objects the recording still has and this run does not.
    for (auto& [oid, d] : recorded_)
      if (!live.count(oid) && report_.objectsDiffering++ == 0) {
        report_.object = "(gone in the replay)";
        report_.oid = oid;
      }
  }
  // If motion first differed at frame 130 and the check is at 180, the report gives frame 130 and
  // check frame 180. Zero stands for no motion miss.
  stop(firstMotionMiss_ ? firstMotionMiss_ : c.frame);
}

bool Replayer::step() {
  if (done_ || !e_) return false;
  // Inputs go in before the end test and before the frame, matching the frame count they were
  // stamped with.
  applyInputs();
  if (e_->time.frameCount >= endFrame_) {
    done_ = true;
    report_.frames = e_->time.frameCount;
    // A motion miss with no later check still counts as a divergence, though no objects were
    // compared.
    if (firstMotionMiss_) stop(firstMotionMiss_);
    return false;
  }
  e_->frame(dt_);
  uint64_t f = e_->time.frameCount;
  report_.frames = f;
  if (!firstMotionMiss_) {
    auto m = motion_.find(f);
    if (m != motion_.end() && m->second != motionHash(*e_)) {
      // The run goes on to the next check instead of stopping here, so that the differing objects
      // can be named.
      firstMotionMiss_ = f;
      report_.time = e_->time.time;
    }
  }
  while (nextCheck_ < checks_.size() && checks_[nextCheck_].frame < f) ++nextCheck_;
  if (nextCheck_ < checks_.size() && checks_[nextCheck_].frame == f) compareCheck(checks_[nextCheck_++]);
  return !done_;
}

// Returns 0 when the replay matched, 1 when it diverged and 2 when it could not be run.
int runReplayHeadless(const Options& o, std::ostream& out) {
  auto answer = [&out](const Json& j) { out << j.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n'; };
  std::ifstream file(*o.replay, std::ios::binary);
  if (!file) {
    answer({{"replay", "error"}, {"error", "cannot read " + *o.replay}});
    return 2;
  }
  std::unique_ptr<Engine> e;  // declared first: the replayer's automation goes before its engine
  Replayer rp;
  std::string error;
  if (!rp.load(file, error)) {
    answer({{"replay", "error"}, {"error", *o.replay + ": " + error}});
    return 2;
  }
  Options ro = rp.options();
  ro.headless = true;
  e = makeEngine(ro, error, [&](Engine& eng) {
    eng.log.toStderr = false;  // the answer is the report; the game's log was the recording's
    rp.prepare(eng);
  });
  if (!e) {
    answer({{"replay", "error"}, {"error", error}});
    return 2;
  }
  while (rp.step()) {
  }
  Json j = rp.report().toJson();
  // Added only when the recording program's version differs from this one, as a possible reason
  // for a divergence.
  if (rp.version() != kVersion) j["recorded_by"] = rp.version();
  answer(j);
  return rp.report().diverged ? 1 : 0;
}

}  // namespace velto
