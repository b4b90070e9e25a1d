// Replays: a recorded run played back gives the same state checks; a changed input is
// reported at the frame it took effect, with the object that differs.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/headless.h"
#include "app/replay.h"
#include "engine/physics.h"
#include "engine/rendering.h"
#include "engine/widgets.h"
#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "game/shell/GameFacts.h"
#include "scenes/store_values.h"

using namespace velto;
namespace st = velto::scenes::store;

namespace {

/// A run being recorded: engine, automation and recorder wired as `velto --headless --record`.
struct Recording {
  // Receives the replay text unless the recorder is told to keep it itself. Declared first and so
  // destroyed last, it outlives the recorder that is given its address.
  std::ostringstream file;
  std::unique_ptr<Engine> e;
  std::unique_ptr<Automation> a;
  std::unique_ptr<Recorder> rec;

  // With `def.keep` set no stream is attached, and the run has to be taken from `rec->save()`
  // instead. Automation and recorder are built inside the engine's setup callback, so both are in
  // place when `makeEngine` returns. `afterFrame` is hooked up last because it calls `rec`, and it
  // captures `this`, so a Recording has to stay where it was built.
  explicit Recording(Options o, Recorder::Def def = {}) {
    if (!def.keep) def.stream = &file;
    std::string error;
    e = makeEngine(o, error, [&](Engine& eng) {
      eng.log.toStderr = false;
      a = std::make_unique<Automation>(eng, [](const Json&) {}, o.dt);
      rec = std::make_unique<Recorder>(eng, o, def);
      a->afterFrame = [this] { rec->frameDone(); };
    });
    EXPECT_TRUE(e) << error;
  }
  ~Recording() { rec.reset(); }
  // The recorder hears of a command before automation runs it, so the command is noted ahead of
  // the frames it causes. A `step` runs its frames inside `handle`, each one reaching `frameDone`
  // through `afterFrame`.
  Json cmd(const Json& c) {
    rec->command(c);
    Json r = a->handle(c);
    EXPECT_TRUE(r.value("ok", false)) << c.dump() << " -> " << r.dump();
    return r;
  }
  void step(int frames = 1) { cmd({{"cmd", "step"}, {"frames", frames}}); }
  void pointer(const char* action, float x, float y) {
    cmd({{"cmd", "pointer"}, {"action", action}, {"x", x}, {"y", y}});
  }
  // Gives back the whole recording; it stays empty for a recorder built with `keep`, which never
  // got the stream.
  std::string finish() {
    rec->finish();
    return file.str();
  }
};

// Plays a recording to its end in a fresh engine. Scene, seed and the other options come from the
// recording, not from the caller, and the replayer attaches in the same setup callback where
// Recording attaches its recorder. The report is read only once `step` has returned false.
ReplayReport play(const std::string& text) {
  std::istringstream in(text);
  std::unique_ptr<Engine> e;  // outlives the replayer
  Replayer rp;
  std::string error;
  EXPECT_TRUE(rp.load(in, error)) << error;
  Options o = rp.options();
  e = makeEngine(o, error, [&](Engine& eng) {
    eng.log.toStderr = false;
    rp.prepare(eng);
  });
  EXPECT_TRUE(e) << error;
  while (rp.step()) {
  }
  return rp.report();
}

Options optionsFor(const char* scene, uint64_t seed) {
  Options o;
  o.headless = true;
  o.scene = scene;
  o.seed = seed;
  // SQLite's name for a database without a file: each run starts from an empty save, and nothing
  // carries over from recording to playback.
  o.savePath = ":memory:";
  return o;
}

// Ten game minutes of the store from a fresh save: the avatar fetches T-shirts, stocks their
// shelf and serves at the desk, steering by the joystick towards where it should be.
std::string recordStore() {
  Recording r(optionsFor(game::scenes::StoreName, 7));
  r.step(2);
  r.cmd({{"cmd", "click"}, {"path", "StartCanvas/StartPanel/Card/PlayButton"}});
  // The finger goes down at (270, 300) and leans 60 away from there towards the target, world z
  // becoming screen y. For a target 3 along x and 4 along z the distance is 5, so the pointer
  // moves to (306, 348).
  constexpr float kFingerX = 270, kFingerY = 300, kLean = 60;
  auto at = [&] { return r.e->findPath("Player")->position(); };
  // Shared by `walk` and `stand`: one press lasts through consecutive walks and is released once,
  // by the next stand.
  bool held = false;
  auto walk = [&](Vec3 to) {
    if (!held) r.pointer("down", kFingerX, kFingerY), r.step(), held = true;
    // At most 720 frames per waypoint, so an avatar that is blocked cannot hang the test; the lap
    // then goes on from wherever it stands.
    for (int i = 0; i < 720; ++i) {
      Vec3 d = to - at();
      d.y = 0;
      float len = d.length();
      // Arrival is within half a unit, height ignored. Returning here also keeps the divisions
      // below away from a zero length.
      if (len < 0.5f) return;
      r.pointer("move", kFingerX + kLean * d.x / len, kFingerY + kLean * d.z / len);
      r.step();
    }
  };
  auto stand = [&](int frames) {
    if (held) r.pointer("up", kFingerX, kFingerY), held = false;
    r.step(frames);
  };
  const Vec3 westAisle{-8, 0, -1.5f}, northWest{-8, 0, 6}, eastAisle{12, 0, -1.5f}, deskNorth{17, 0, -1.5f};
  // The clock is looked at only between laps, so a lap begun at 599 seconds is still walked whole
  // and the recording runs past ten minutes.
  for (int lap = 0; r.e->time.unscaledTime < 600; ++lap) {
    // Steering is a straight line to each point, so the corners of the route have to be waypoints
    // of their own.
    for (Vec3 p : {westAisle, northWest, Vec3{-15.8f, 0, 6}, Vec3{-15.8f, 0, 8}, Vec3{-18, 0, 8}, Vec3{-15.2f, 0, 6},
                   Vec3{-12, 0, 3.8f}})
      walk(p);
    stand(60);
    for (Vec3 p : {westAisle, eastAisle, deskNorth, Vec3{17.4f, 0, -5.5f}, st::kCashierSpot}) walk(p);
    stand(360);
    for (Vec3 p : {Vec3{17.4f, 0, -5.5f}, Vec3{16.8f, 0, -3.9f}, deskNorth, eastAisle}) walk(p);
    // Sent in the fourth lap only, which gives the recording exactly one key line for the test to
    // count.
    if (lap == 3) r.cmd({{"cmd", "key"}, {"key", "M"}});  // the developer key: a key input
  }
  // Lifts the finger if it is down and runs one more frame, so the release is part of the
  // recording.
  stand(1);
  return r.finish();
}

// Three hexa levels: a few drags on each, then the level's goal is filled and the prize
// declined, which saves the next level and reloads the scene.
struct HexaRun {
  std::string file;
  std::vector<uint64_t> places;  // frames that placed a stack on the board
};
// Drives the scene through automation commands alone, so the same seed gives the same recording.
// `places` collects the frame of each TilePlace event in order, letting a test pick out one
// placement, such as the fourth.
HexaRun recordHexa(uint64_t seed) {
  Recording r(optionsFor(game::scenes::HexaGameName, seed));
  std::vector<uint64_t> places;
  r.e->addEventListener([&](const Json& ev) {
    if (ev.value("name", "") == "TilePlace") places.push_back(ev["frame"].get<uint64_t>());
  });
  r.step(2);
  r.cmd({{"cmd", "click"}, {"path", "Canvas/StartPanel/PlayButton"}});
  for (int level = 1; level <= 3; ++level) {
    r.step(60);
    for (int drop = 0; drop < 3; ++drop) {
      // Aim at an offered stack where it is shown, and carry it up over the board.
      Json oids = r.cmd({{"cmd", "find"}, {"behaviour", "Oru_TileController"}})["oids"];
      // Stacks are looked up again for each drag because the previous one may have used one up.
      // With two left, drops 0, 1 and 2 take the first, the second and the first again.
      if (oids.empty()) break;
      Json at = r.cmd({{"cmd", "screen_point"}, {"oid", oids[drop % oids.size()]}});
      float x = at["x"].get<float>(), y = at["y"].get<float>() + 30;
      r.pointer("down", x, y);
      r.step(3);
      // Ten moves slide the stack to the release point, which is x = 210, 270 or 330 for drops 0,
      // 1 and 2. From x = 150 with drop 2, the first move is at 150 + 12 + 60 = 222 and the tenth
      // at 330, where the finger lifts.
      for (int i = 1; i <= 10; ++i) {
        r.pointer("move", x + (270 - x) * i / 10.0f + 60.0f * (drop - 1), y + 45.0f * i);
        r.step(2);
      }
      r.pointer("up", 270 + 60.0f * (drop - 1), y + 450);
      r.step(90);
    }
    // Writes 10, 20 and 30 for levels 1 to 3. The changed-command test edits the first of these
    // lines, making it 9.
    r.cmd({{"cmd", "set"}, {"path", "Hexa_GameManager"}, {"behaviour", "Hexa_GameManager"}, {"field", "incrementAmount"},
           {"value", 10 * level}});
    r.cmd({{"cmd", "call"}, {"path", "Hexa_GameManager"}, {"behaviour", "Hexa_GameManager"}, {"op", "Oru_IncreaseLevelSlider"}});
    const char* decline = "Canvas/WinPanel/PrizeWheel/NoThanksButton";
    // The button is polled every 15 frames, for 600 at most, since a click before it is shown
    // would not stand for a player's.
    for (int i = 0; i < 40 && !r.e->findPath(decline)->activeInHierarchy(); ++i) r.step(15);
    r.cmd({{"cmd", "click"}, {"path", decline}});
    r.step(10);
  }
  EXPECT_EQ(r.e->prefs().getInt("Level", 1), 4) << "three levels won";
  EXPECT_GE(places.size(), 6u) << "stacks were dropped on the board";
  return {r.finish(), places};
}

// One JSON value per line. A line that does not parse throws, which fails the calling test.
std::vector<Json> lines(const std::string& text) {
  std::vector<Json> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(Json::parse(l));
  return out;
}

// The reverse of `lines`, used to play a recording again after some of its values were edited.
std::string join(const std::vector<Json>& ls) {
  std::string s;
  for (auto& l : ls) s += l.dump() + "\n";
  return s;
}

}  // namespace

TEST(Replay, TenStoreMinutesPlayBackWithEveryCheckMatching) {
  if (!SceneRegistry::find(game::scenes::StoreName)) GTEST_SKIP() << "the store is not built in";
  std::string file = recordStore();
  auto ls = lines(file);
  ASSERT_EQ(ls.front()["replay"], 1);
  EXPECT_EQ(ls.front()["seed"], 7);
  EXPECT_EQ(ls.front()["scene"], game::scenes::StoreName);
  int pointers = 0, keys = 0, commands = 0;
  for (auto& l : ls) {
    pointers += l.contains("pointer");
    keys += l.contains("key");
    commands += l.contains("cmd");
  }
  EXPECT_GT(pointers, 1000);
  EXPECT_EQ(keys, 1);
  EXPECT_EQ(commands, 1) << "the start panel's click; steps are frames, not commands";
  ReplayReport r = play(file);
  EXPECT_FALSE(r.diverged) << r.summary();
  EXPECT_GE(r.checks, 600) << "a check every second of the ten minutes";
  // The last line carries the final frame number, so playback must have run exactly as many frames
  // as were recorded.
  EXPECT_EQ(r.frames, ls.back()["f"].get<uint64_t>());
}

TEST(Replay, ThreeHexaLevelsPlayBackAndAChangedInputIsFoundAtItsFrame) {
  if (!SceneRegistry::find(game::scenes::HexaGameName)) GTEST_SKIP() << "the hexa scene is not built in";
  HexaRun run = recordHexa(5);
  const std::string& file = run.file;
  EXPECT_EQ(file, recordHexa(5).file) << "the same seed and inputs write the same file";
  ReplayReport same = play(file);
  EXPECT_FALSE(same.diverged) << same.summary();
  EXPECT_GE(same.checks, 20);

  // The same run with one input changed: the stack placed fourth is carried back over the
  // tray just before its release, so it goes back instead (the target is the cell under it).
  auto ls = lines(file);
  ASSERT_GE(run.places.size(), 4u);
  // Overwritten by each match, this ends at the last move before the fourth placement. It points
  // into `ls`, which must keep its elements until the edited text is joined.
  Json* lastMove = nullptr;
  for (auto& l : ls)
    if (l.value("pointer", "") == "move" && l["f"].get<uint64_t>() < run.places[3]) lastMove = &l;
  ASSERT_NE(lastMove, nullptr);
  (*lastMove)["y"] = 100;
  // Copied out because `ls` is filled anew further down, which leaves `lastMove` dangling.
  const uint64_t changed = (*lastMove)["f"].get<uint64_t>();
  ASSERT_GT(changed, 0u);
  ReplayReport r = play(join(ls));
  ASSERT_TRUE(r.diverged);
  // Queued after frame f, the press takes effect in frame f + 1.
  EXPECT_EQ(r.frame, changed + 1) << r.summary();
  EXPECT_FALSE(r.object.empty()) << r.summary();
  EXPECT_GT(r.objectsDiffering, 0);
  // A difference is noticed at a check but reported at the frame where it began, so the check may
  // be later than that frame, never earlier.
  EXPECT_GE(r.checkFrame, r.frame);
  EXPECT_NE(r.summary().find("frame " + std::to_string(changed + 1)), std::string::npos) << r.summary();

  // A changed command (a field written with another value) shows at the next check.
  uint64_t setAt = 0;
  // Starts again from the unedited recording, so the command is the only change in this playback.
  ls = lines(file);
  for (auto& l : ls)
    if (l.contains("cmd") && l["cmd"]["cmd"] == "set") {
      l["cmd"]["value"] = l["cmd"]["value"].get<int>() - 1;
      setAt = l["f"].get<uint64_t>();
      break;
    }
  r = play(join(ls));
  ASSERT_TRUE(r.diverged);
  EXPECT_GT(r.frame, setAt);
  // One frame for the change to take effect and up to 60 until the next check: a command set after
  // frame 200 must show in frames 201 to 261.
  EXPECT_LE(r.frame, setAt + 61) << "within the second after it: " << r.summary();
  EXPECT_EQ(r.object, "Hexa_GameManager") << r.summary();
}

TEST(Replay, TheRingKeepsTheLastChecksFromAFullOneAndStillPlaysBack) {
  if (!SceneRegistry::find(game::scenes::HexaGameName)) GTEST_SKIP() << "the hexa scene is not built in";
  std::stringstream text;
  {  // one engine at a time: the recording ends before the playback
    Recording r(optionsFor(game::scenes::HexaGameName, 3),
                Recorder::Def{.keep = true, .checkSeconds = 10, .frontEnd = false, .fullCheckEvery = 4});
    r.step(2);
    r.cmd({{"cmd", "click"}, {"path", "Canvas/StartPanel/PlayButton"}});
    // Each round is 60 frames and three pointer inputs. Forty of them make 2400 frames, about 40
    // seconds and far more than the ten the ring keeps, and the 120 inputs counted below.
    for (int i = 0; i < 40; ++i) {
      r.pointer("down", 270, 190);
      r.step(20);
      r.pointer("move", 300, 500);
      r.step(20);
      r.pointer("up", 300, 500);
      r.step(20);
    }
    const std::string path = ::testing::TempDir() + "velto_ring.jsonl";
    ASSERT_EQ(r.rec->save(path), "");
    std::ifstream in(path);
    text << in.rdbuf();
    std::remove(path.c_str());
  }
  auto ls = lines(text.str());
  int checks = 0, inputs = 0;
  const Json* first = nullptr;
  for (auto& l : ls) {
    // The count goes up only on check lines, and `first` is set while it is still zero, so it
    // stays on the oldest check kept.
    if (l.contains("check") && !checks++) first = &l;
    inputs += l.contains("pointer");
  }
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->value("full", false)) << "the ring starts with every object's digest";
  EXPECT_GE(checks, 10);
  // Ten seconds give about ten checks. With one in four full, reaching back to a full one can add
  // three more, and the limit leaves room for one at the edge.
  EXPECT_LE(checks, 14) << "only the last ten seconds (from a full check)";
  EXPECT_EQ(inputs, 120) << "inputs are kept from the start: they rebuild the run";
  ReplayReport rep = play(text.str());
  EXPECT_FALSE(rep.diverged) << rep.summary();
  // Playback starts from the first frame, but it can compare only the checks the ring still holds.
  EXPECT_EQ(rep.checks, checks);
}

TEST(Replay, TheCommandLineRecordsAndPlaysBack) {
  if (!SceneRegistry::find(game::scenes::HexaGameName)) GTEST_SKIP() << "the hexa scene is not built in";
  const std::string dir = ::testing::TempDir();
  const std::string rec = dir + "velto_cli.jsonl", bad = dir + "velto_cli_bad.jsonl";
  // This text becomes the format of a shell `printf` in single quotes, so it must hold no percent
  // sign, backslash or single quote. The line breaks are real ones by the time the shell sees
  // them.
  std::string cmds =
      "{\"cmd\":\"step\",\"frames\":2}\n{\"cmd\":\"click\",\"path\":\"Canvas/StartPanel/PlayButton\"}\n"
      "{\"cmd\":\"pointer\",\"action\":\"down\",\"x\":270,\"y\":190}\n{\"cmd\":\"step\",\"frames\":30}\n"
      "{\"cmd\":\"pointer\",\"action\":\"move\",\"x\":270,\"y\":600}\n{\"cmd\":\"step\",\"frames\":30}\n"
      "{\"cmd\":\"pointer\",\"action\":\"up\",\"x\":270,\"y\":600}\n{\"cmd\":\"wait\",\"seconds\":3}\n";
  // A pipeline's exit status is that of its last command, so the zero expected below is the
  // engine's own.
  std::string run = "printf '" + cmds + "' | VELTO_LOG_STDERR=0 " + VELTO_BINARY +
                    " --headless --scene Hexa_Game --seed 4 --save " + dir + "velto_cli.db --record " + rec +
                    " > /dev/null";
  // A save left by an earlier run would start this one from other stored values.
  std::remove((dir + "velto_cli.db").c_str());
  ASSERT_EQ(std::system(run.c_str()), 0);
  auto replay = [&](const std::string& file, int& code) {
    std::string out = dir + "velto_cli_out.txt";
    // `std::system` returns a wait status, not the exit code: on Linux an exit with 2 comes back
    // as 512, which the macro turns into 2 again.
    code = WEXITSTATUS(std::system((std::string(VELTO_BINARY) + " --headless --replay " + file + " > " + out).c_str()));
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    // Exceptions are off, so output that is not JSON gives a discarded value instead of throwing
    // here, and the exit code can still be checked.
    return Json::parse(line, nullptr, false);
  };
  int code = -1;
  Json ok = replay(rec, code);
  EXPECT_EQ(code, 0) << ok.dump();
  EXPECT_EQ(ok["replay"], "matched");
  // The commands run 2 + 30 + 30 frames and then three seconds, about 242 frames or four seconds
  // at 60 a second, with a check in each.
  EXPECT_GE(ok["checks"].get<int>(), 4);

  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // replay opens it.
  std::ofstream(bad) << "{\"not\": \"a replay\"}\n";
  Json err = replay(bad, code);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(err["replay"], "error") << err.dump();
  std::remove(rec.c_str());
  std::remove(bad.c_str());
}

// State checks hash each field's JSON text without building it; saved replays hold digests
// made from the built text, so the two must agree byte for byte: in every scene, and for the
// values the scenes rarely hold (escapes, other scripts, non-finite numbers, extremes).
namespace {
struct TextCase {
  std::string s;
  float f = 0;
  double d = 0;
  int i = 0;
  Vec3 v{};
  std::vector<float> list;
};
class FieldTextProbe : public Behaviour<FieldTextProbe> {
  VELTO_CLASS(FieldTextProbe)
 public:
  std::string s;
  float f = 0;
  double d = 0;
  int i = 0;
  Vec3 v{};
  std::vector<float> list;
  std::vector<Ref<GameObject>> refs;
  Ref<Collider> other;
  MaterialPtr material;
  // Registers the fields under the names used for lookup, among them null-able references, a list
  // of them and a material. `half` is a readout worked out from `i`, with no member behind it.
  static void reflect(ClassBuilder<FieldTextProbe>& c) {
    c.field("s", &FieldTextProbe::s).field("f", &FieldTextProbe::f).field("d", &FieldTextProbe::d)
     .field("i", &FieldTextProbe::i).field("v", &FieldTextProbe::v).field("list", &FieldTextProbe::list)
     .field("refs", &FieldTextProbe::refs).field("other", &FieldTextProbe::other)
     .field("material", &FieldTextProbe::material)
     .readout("half", [](const FieldTextProbe& p) { return p.i / 2; });
  }
};
VELTO_REGISTER(FieldTextProbe)

struct StringSink final : TextSink {
  std::string text;
  // Appends, because one field may arrive in several pieces.
  void write(const char* p, size_t n) override { text.append(p, n); }
};

// Every field of every live component: the written text against the dumped value.
int expectSameText(const Engine& e, const std::string& where) {
  int fields = 0;
  for (const GameObject* o : e.objects())
    for (auto& c : o->components())
      for (auto& f : c->classInfo().fields) {
        StringSink sink;
        f.text(*c, sink);
        EXPECT_EQ(sink.text, f.get(*c).dump()) << where << ": " << o->path() << " " << c->classInfo().name << "." << f.name;
        ++fields;
      }
  return fields;
}
}  // namespace

TEST(Replay, FieldsHashAsTheTextOfTheirJsonValues) {
  for (const char* scene : {game::scenes::SplashName, game::scenes::MainMenuName, game::scenes::HexaGameName,
                            game::scenes::StoreName}) {
    std::string error;
    auto e = makeEngine(optionsFor(scene, 3), error, [](Engine& eng) { eng.log.toStderr = false; });
    ASSERT_TRUE(e) << error;
    // Two seconds of play, so the fields are compared with values the scene has worked on, not
    // just those it loaded.
    for (int i = 0; i < 120; ++i) e->frame(1.0 / 60);
    EXPECT_GT(expectSameText(*e, scene), 100) << scene;
  }

  Engine e;
  e.log.toStderr = false;
  GameObject* a = e.create("A \"quoted\" / name");
  // Three objects share this name, so references to `b` and `twin` cannot be told apart by name
  // alone.
  GameObject* b = e.create("Twin");
  e.create("Twin");
  GameObject* twin = e.create("Twin")->add<Collider>()->owner();
  const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
  // The smallest int is written as a subtraction because 2147483648 does not fit an int before the
  // minus applies. 16777217 is the first whole number a float cannot hold and becomes 16777216;
  // 5e-324 is the smallest positive double. NaN and the infinities have no JSON form and dump as
  // null.
  const TextCase cases[] = {
      {"plain", 0.1f, 1e-7, -2147483647 - 1, {1, -0.0f, 3.5f}, {}},
      {"tab\tnew\nline \\ \"q\" \x01\x1f\x7f", 1e30f, -1e300, 2147483647, {nan, inf, -inf}, {0.5f, nan}},
      {"caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x98\x80", -123456.789f, 5e-324, -1, {1e-30f, 100, 1e7f}, {1, 2, 3}},
      {"", 16777217.0f, 0.3, 0, {}, {-0.0f}},
  };
  FieldTextProbe* p = a->add<FieldTextProbe>();
  for (const TextCase& c : cases) {
    p->s = c.s;
    p->f = c.f;
    p->d = c.d;
    p->i = c.i;
    p->v = c.v;
    p->list = c.list;
    p->refs = {a, nullptr, b, twin};
    p->other = twin->get<Collider>();
    // The last case has an empty string, which makes it the one with no material; the others carry
    // a NaN in the colour too.
    p->material = c.s.empty() ? nullptr : makeMaterial(Color{c.f, 0.25f, nan, 1}, c.s);
    expectSameText(e, "case \"" + c.s + "\"");
  }
  // The probe still refers to `twin` from the last case, both in its list and through the
  // collider, so both kinds of reference are compared after their target is gone.
  e.destroy(twin);
  e.frame(1.0 / 60);
  expectSameText(e, "a reference to a destroyed object");

  // Text that is not UTF-8 (a stray byte, an overlong form, a surrogate) fails as the dump does.
  const FieldInfo* field = p->classInfo().field("s");
  // The last two are a code point past U+10FFFF and a three-byte character cut short after two.
  // Each case needs a new sink, as text written before the bad byte may already be in it.
  for (const char* bad : {"\xff", "a\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x9c"}) {
    p->s = bad;
    StringSink sink;
    EXPECT_THROW(field->get(*p).dump(), Json::type_error);
    EXPECT_THROW(field->text(*p, sink), Json::type_error) << bad;
  }
}
