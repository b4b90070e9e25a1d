// Replays: a run written as its start (version, seed, options, saved progress) and every input
// it received with the frame it arrived after, plus checks of the scene state every second of
// game time. Played back, the same inputs must give the same checks; the first difference
// names its frame and object. The file format is described in docs/automation.md ("Replays").
#pragma once
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/options.h"
#include "engine/automation.h"
#include "engine/consent_sdk.h"
#include "engine/engine.h"

namespace velto {

/// The scene state as replays compare it: one digest per live object (name, tag, active flag,
/// local transform, every registered field) in creation order, and a hash over them and time.
struct SceneDigest {
  uint64_t hash = 0;
  /// (oid, digest), creation order.
  std::vector<std::pair<uint64_t, uint32_t>> objects;
};
/// Fills `out` from the live scene (about as costly as the `hash` command).
void digestScene(const Engine& e, SceneDigest& out);
/// A cheap per-frame hash: every live object's oid, active flag and local transform.
uint32_t motionHash(const Engine& e);

/// Writes a run as a replay: stream it to a file as it goes (`velto --record`), keep it in
/// memory to save on request (the window's replay key), or both.
class Recorder {
 public:
  struct Def {
    /// Where every record is written as it happens; null to keep records in memory only.
    std::ostream* stream = nullptr;
    /// Keeps the records in memory so that save() can write them.
    bool keep = false;
    /// Of the kept state checks, those of the last this many seconds of game time survive
    /// (inputs are always kept: they are what rebuilds the run from its start).
    double checkSeconds = 300;
    /// Videos and consent forms are answered by the player (the window), not by the SDKs'
    /// headless settings; their answers are recorded.
    bool frontEnd = false;
    /// Every this many checks one carries all object digests (the others only what changed),
    /// so a file cut to its last minutes still starts its checks with a complete picture.
    int fullCheckEvery = 60;
  };

  /// The header of the run about to start: call before the first scene loads (makeEngine's
  /// beforeLoad), so the saved progress is the start's. Hooks the engine's input queue.
  Recorder(Engine& e, const Options& o, Def def);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  /// An automation command about to run (before it runs, between frames). Commands that
  /// only read, and pointer and key commands (recorded as input), are skipped.
  void command(const Json& cmd);
  /// The same for an input line as the automation interface reads it.
  void commandLine(const std::string& line);
  /// A video the front-end ended (watched to the end, or closed early).
  void video(bool watched);
  /// A consent form the front-end ended with `choice`.
  void form(consent::Choice choice);
  /// After every frame: the frame's time step and screen, its motion hash, a check each second.
  void frameDone();
  /// Ends a streamed run: a last check of the state now, then the end mark.
  void finish();
  /// Writes the kept records as a replay file; "" on success, else the reason.
  std::string save(const std::string& path) const;

 private:
  struct Kept {
    uint64_t frame;
    double time;
    bool full;  // a check carrying every object's digest
    std::string line;
  };
  void write(const Json& record, bool isCheck = false, bool full = false);
  void check();

  Engine& e_;
  Def def_;
  std::string header_;
  std::vector<std::string> inputs_;  // kept non-check records, in order
  std::deque<Kept> checks_;
  std::unordered_map<uint64_t, uint32_t> lastDigests_;
  SceneDigest digest_;
  std::string motion_;  // hex motion hashes since the last check
  uint64_t motionFrom_ = 1;
  double lastDt_ = -1;
  Vec2 lastScreen_{-1, -1};
  long long lastSecond_ = 0;
  int checksSinceFull_ = 0;
  bool finished_ = false;
};

/// What a played-back replay found.
struct ReplayReport {
  bool diverged = false;
  uint64_t frames = 0;       ///< frames played
  int checks = 0;            ///< state checks that matched
  uint64_t frame = 0;        ///< the first frame whose state differs
  double time = 0;           ///< game time after that frame, seconds
  uint64_t checkFrame = 0;   ///< the check that named the objects
  std::string object;        ///< path of the first object (creation order) that differs
  uint64_t oid = 0;
  int objectsDiffering = 0;  ///< objects that differ at that check
  /// One line for people: "replay diverged at frame 1234 (20.6 s): ..." or "replay matched ...".
  std::string summary() const;
  Json toJson() const;
};

/// Plays a replay file back. It must go before the engine it plays on (it may hold an
/// automation interface wired to it).
class Replayer {
 public:
  /// Reads a replay; false with `error` on a file that is not one.
  bool load(std::istream& in, std::string& error);
  /// The options of the recorded run, with the saved progress kept in memory.
  Options options() const;
  /// Wires `e` for the playback: the start's saved progress (call before the first scene
  /// loads, makeEngine's beforeLoad) and, for a window recording, the videos and forms held
  /// open until their recorded answers.
  void prepare(Engine& e);
  /// Applies the inputs due, runs one frame with the recorded time step and compares its
  /// state. False once the replay has ended or diverged (see report()).
  bool step();
  bool done() const { return done_; }
  const ReplayReport& report() const { return report_; }
  /// The version that recorded the file.
  const std::string& version() const { return version_; }

 private:
  struct Record {
    uint64_t frame;
    Json body;
  };
  struct Check {
    uint64_t frame;
    uint64_t hash;
    bool full;
    std::vector<std::pair<uint64_t, uint32_t>> objects;
    std::vector<uint64_t> gone;
  };
  void applyInputs();
  void compareCheck(const Check& c);
  void stop(uint64_t frame);

  Json header_;
  std::string version_;
  std::vector<Record> records_;  // inputs, commands, answers, time steps, screens (by frame)
  std::vector<Check> checks_;
  std::unordered_map<uint64_t, uint32_t> motion_;  // frame -> motion hash
  std::unordered_map<uint64_t, uint32_t> recorded_;  // the recording's object digests
  bool recordedValid_ = false;
  uint64_t endFrame_ = 0;
  size_t nextRecord_ = 0, nextCheck_ = 0;
  Engine* e_ = nullptr;
  std::unique_ptr<Automation> automation_;
  double dt_ = 1.0 / 60.0;
  SceneDigest digest_;
  uint64_t firstMotionMiss_ = 0;
  bool done_ = false;
  ReplayReport report_;
};

/// `velto --replay FILE --headless`: plays it back, prints the report as one JSON line and
/// returns 0 when it matched, 1 when it diverged, 2 when the file is not a replay.
int runReplayHeadless(const Options& o, std::ostream& out);

}  // namespace velto
