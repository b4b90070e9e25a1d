// Single well-formed automation lines that used to hang a run, exhaust its memory or poison
// the scene: each gets a clear error answer and leaves the scene as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/automation.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/navigation.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/rendering.h"
#include "engine/time.h"
#include "game/shell/GameFacts.h"
#include "tests/odd_files.h"

using namespace velto;
namespace fs = std::filesystem;
using test_paths::setImmutable;

namespace {

// One row of the table: a line to send and the exact answer it must get. Placeholders are filled
// from the running scene in both the line and the error text, so a row can point at a spawned
// object without knowing its id, and the two filled texts agree on which object they mean.
struct Hostile {
  const char* scene;  // loaded (and settled) before the line
  const char* line;   // "$OID(Type)" and "$PATH(Type)" name the first object with that behaviour
  const char* error;  // the whole answer's error text (placeholders as in the line)
};

// 70000 bytes is past the 65536 that the consent row expects the error to name.
const std::string kLongText(70000, 'x');

// An engine driven through its automation, with answers and events gathered in `out`. The callback
// holds `this`, so a LineRun has to stay where it was built. `e` and `out` are declared before
// `a`, so they exist before the automation can use them and outlive it.
struct LineRun {
  Engine e;
  std::vector<Json> out;
  Automation a;
  explicit LineRun(double dt = 1.0 / 60.0) : a(e, [this](const Json& j) { out.push_back(j); }, dt) {
    e.log.toStderr = false;
  }
  // Sends one line and returns the first output that has an "ok" key. Other outputs, such as log
  // events, stay in `out` until the next send clears them, which is where loggedError looks.
  Json send(const std::string& line) {
    out.clear();
    a.handleLine(line);
    for (auto& j : out)
      if (j.contains("ok")) return j;
    // Nothing answered: the null value makes a comparison with the expected answer fail.
    return {};
  }
  // Sees just what arrived since `out` was last cleared, so it has to be asked before another line
  // is sent.
  bool loggedError(const std::string& part) const {
    for (auto& j : out)
      if (j.value("event", "") == "log" && j.value("level", "") == "error" &&
          j.value("text", "").find(part) != std::string::npos)
        return true;
    return false;
  }
  // Replaces $OID(T) / $PATH(T) with the first shown object that has a T.
  std::string fill(std::string line) {
    // Each kind is replaced until none is left. The search starts from the front again after a
    // replacement, so a line may hold several placeholders, of different types.
    for (const char* kind : {"$OID(", "$PATH("}) {
      for (size_t at; (at = line.find(kind)) != std::string::npos;) {
        size_t open = at + std::string(kind).size(), close = line.find(')', open);
        // The lookup is itself an automation line, so filling overwrites `out`.
        Json found = send(R"({"cmd":"find","behaviour":")" + line.substr(open, close - open) + "\"}");
        EXPECT_FALSE(found["oids"].empty()) << line;
        // Leaves the placeholder in place and gives up; going on would index an empty list.
        if (found["oids"].empty()) return line;
        // The letter after the dollar sign tells the kinds apart: an id goes in as bare JSON, a
        // path with quotes around it. The same quoted form appears in the error texts, as in
        // "Player" is a live object.
        std::string v = kind[1] == 'O' ? found["oids"][0].dump() : "\"" + found["paths"][0].get<std::string>() + "\"";
        line.replace(at, close + 1 - at, v);
      }
    }
    return line;
  }
};

}  // namespace

TEST(HostileLines, EachIsAnsweredWithAnErrorAndChangesNothing) {
  using game::scenes::HexaGameName;
  using game::scenes::StoreName;
  // Kept in a named string because the table stores a bare pointer into it, which must stay valid
  // until the loop ends.
  const std::string longError = R"({"cmd":"consent","update_error":")" + kLongText + "\"}";
  const Hostile cases[] = {
      // Unknown keys are named, never ignored.
      {HexaGameName, R"({"cmd":"step","framez":5})", "unknown key \"framez\""},
      {HexaGameName, R"({"cmd":"device","netwrk":"none"})", "unknown key \"netwrk\""},
      {HexaGameName, R"({"cmd":"consent","bogus":1})", "unknown key \"bogus\""},
      {HexaGameName, R"({"cmd":"ads","fil":false})", "unknown key \"fil\""},
      {HexaGameName, R"({"cmd":"find","tag":"GroundTile","limit":3})", "unknown key \"limit\""},
      // Counts and templates of the spawners.
      {HexaGameName, R"({"cmd":"call","oid":$OID(Oru_TilesHolder),"behaviour":"Oru_TilesHolder","op":"Oru_SpawnTiles","args":[100000]})",
       "bad arguments: argument 1 must be from 0 to 64"},
      {HexaGameName, R"({"cmd":"set","oid":$OID(Oru_TilesHolder),"behaviour":"Oru_TilesHolder","field":"maxTiles","value":100000})",
       "cannot set \"maxTiles\": must be from 2 to 64"},
      {HexaGameName, R"({"cmd":"set","oid":$OID(Oru_TilesHolderSpawner),"behaviour":"Oru_TilesHolderSpawner","field":"tilesHolderPrefab","value":$PATH(Oru_TilesHolderSpawner)})",
       "cannot set \"tilesHolderPrefab\": $PATH(Oru_TilesHolderSpawner) is a live object of the scene, not a template"},
      {HexaGameName, R"({"cmd":"set","oid":$OID(Oru_TilesHolder),"behaviour":"Oru_TilesHolder","field":"tilesPrefabs","value":[$PATH(Oru_TilesHolder)]})",
       "cannot set \"tilesPrefabs\": $PATH(Oru_TilesHolder) is a live object of the scene, not a template"},
      {HexaGameName, R"({"cmd":"set","oid":$OID(Oru_TilesHolderSpawner),"behaviour":"Oru_TilesHolderSpawner","field":"spawTilesHolCount","value":2147483647})",
       "cannot set \"spawTilesHolCount\": must be from 0 to 1000000"},
      // The consent command reads its arguments like every other command.
      {HexaGameName, longError.c_str(), "\"update_error\" is longer than 65536 bytes"},
      {HexaGameName, R"({"cmd":"consent","latency":"soon"})", "\"latency\" must be a number"},
      {HexaGameName, R"({"cmd":"consent","dismiss":7})", "\"dismiss\" must be a string"},
      // Navigation sizes, agents and the avatar's movement.
      {StoreName, R"({"cmd":"set","oid":$OID(NavObstacle),"behaviour":"NavObstacle","field":"size","value":[1e5,1,1e5]})",
       "cannot set \"size\": must be from 0 to 100"},
      {StoreName, R"({"cmd":"set","oid":$OID(NavFloor),"behaviour":"NavFloor","field":"size","value":[1e8,1,1e8]})",
       "cannot set \"size\": must be from 0 to 100"},
      {StoreName, R"({"cmd":"set","oid":$OID(NavAgent),"behaviour":"NavAgent","field":"radius","value":1000})",
       "cannot set \"radius\": must be from 0 to 2"},
      {StoreName, R"({"cmd":"call","oid":$OID(NavAgent),"behaviour":"NavAgent","op":"warp","args":[[3e38,0,0]]})",
       "bad arguments: argument 1 must be from -1000000 to 1000000"},
      {StoreName, R"({"cmd":"set","path":"Player","behaviour":"PlayerController","field":"speed","value":3.4e38})",
       "cannot set \"speed\": must be from 0 to 1000"},
      {StoreName, R"({"cmd":"set","oid":$OID(CameraFollow),"behaviour":"CameraFollow","field":"distance","value":3e38})",
       "cannot set \"distance\": must be from -10000 to 10000"},
      {StoreName, R"({"cmd":"set","oid":$OID(ItemSpawnerManager),"behaviour":"ItemSpawnerManager","field":"itemPrefabs","value":["Player"]})",
       "cannot set \"itemPrefabs\": \"Player\" is a live object of the scene, not a template"},
  };
  // Rows of one scene share an engine, so whatever one row left behind would still be there for
  // the next. The rows are grouped by scene; mixing them would reload and settle a scene at each
  // change.
  std::unique_ptr<LineRun> run;
  std::string loaded;
  for (const Hostile& c : cases) {
    if (loaded != c.scene) {
      run = std::make_unique<LineRun>();
      ASSERT_TRUE(run->e.loadSceneNow(c.scene));
      run->send(R"({"cmd":"step","frames":300})");  // offers filled, customers walking
      loaded = c.scene;
    }
    // Filled before the hash is taken, since filling sends lines of its own. No frame runs between
    // the two fills, so both find the same object.
    std::string line = run->fill(c.line), error = run->fill(c.error);
    // No frame runs between this hash and the one after the answer, so a difference can come just
    // from the line under test.
    std::string before = run->send(R"({"cmd":"hash"})")["hash"];
    Json answer = run->send(line);
    // The whole answer is compared, so an extra key fails as surely as a different text.
    EXPECT_EQ(answer, (Json{{"ok", false}, {"error", error}})) << line.substr(0, 200);
    EXPECT_EQ(run->send(R"({"cmd":"hash"})")["hash"], before) << line.substr(0, 200);
    // The run must still take lines and advance a frame after the refusal.
    EXPECT_EQ(run->send(R"({"cmd":"step"})")["ok"], true);
  }
}

TEST(HostileLines, FramesAreCappedWhateverTheFrameTime) {
  // With a frame of one microsecond, the cap of 216000 frames comes to 0.216 seconds, the limit
  // the wait below must name. A cap on seconds alone would let a tiny frame time ask for billions
  // of frames.
  LineRun run(0.000001);
  ASSERT_TRUE(run.e.loadSceneNow(game::scenes::HexaGameName));
  EXPECT_EQ(run.send(R"({"cmd":"step","frames":100000000})")["error"],
            "\"frames\" must be a whole number from 0 to 216000");
  EXPECT_EQ(run.send(R"({"cmd":"wait","seconds":3600})")["error"], "\"seconds\" must be from 0 to 0.216");
  // Neither refused line ran part of its frames before answering.
  EXPECT_EQ(run.e.time.frameCount, 0);
  // 0.0001 s at 0.000001 s a frame is 100 frames, counted from zero.
  EXPECT_EQ(run.send(R"({"cmd":"wait","seconds":0.0001})")["frame"], 100);
}

// Routes the automation cannot refuse up front still never reach a NaN or an unbounded rebuild.
TEST(HostileLines, OverflowsAndHugeBoxesLeaveTheSceneAsItWas) {
  LineRun run;
  ASSERT_TRUE(run.e.loadSceneNow(game::scenes::StoreName));
  // Frames run first so that the position taken below is where the player rests in a running
  // scene.
  run.send(R"({"cmd":"step","frames":10})");
  GameObject* player = run.e.findPath("Player");
  ASSERT_NE(player, nullptr);
  Vec3 at = player->position();

  // A step whose length overflows moves nothing; a NaN position is refused and logged once.
  player->get<CharacterController>()->move({FLT_MAX, 0, FLT_MAX});
  // Squaring FLT_MAX gives infinity, so a length computed from this step is not finite although
  // each component is.
  EXPECT_EQ(player->position(), at);
  // These calls go straight to the engine and not through send, so the old output has to be
  // cleared by hand.
  run.out.clear();
  // World position, local position and rotation are separate ways in, and each gets a value that
  // is not finite.
  player->setPosition({NAN, 0, 0});
  player->setLocalPosition({0, INFINITY, 0});
  player->setRotation({NAN, 0, 0, 1});
  EXPECT_EQ(player->position(), at);
  EXPECT_TRUE(run.loggedError("Player: a non-finite position was refused"));

  // A floor whose renderer box grows past the mesh keeps its last box when refreshed.
  Navigation& nav = run.e.navigation();
  // Taken before the box grows, to compare with after the refresh has had frames to act.
  int tiles = nav.tileCount(), version = nav.meshVersion();
  // The renderer accepts this size, as it is not a navigation field; the limit has to hold later,
  // when the floor reads the box.
  EXPECT_EQ(run.send(R"({"cmd":"set","path":"Floor","behaviour":"MeshRenderer","field":"size","value":[1e8,0.2,1e8]})")["ok"],
            true);
  // The call itself answers ok; the refusal shows as a logged error and an unchanged mesh.
  EXPECT_EQ(run.send(R"({"cmd":"call","path":"Floor","behaviour":"NavFloor","op":"refresh"})")["ok"], true);
  EXPECT_TRUE(run.loggedError("navigation: Floor spans"));
  // A rebuild can be spread over frames, so a few must pass before the counts mean anything.
  run.send(R"({"cmd":"step","frames":10})");
  EXPECT_EQ(nav.tileCount(), tiles);
  EXPECT_EQ(nav.meshVersion(), version);
  // Shows that no rebuild is merely waiting for its turn.
  EXPECT_EQ(nav.pendingTiles(), 0);
}

TEST(HostileLines, AConsentResetTheStoreRefusedIsAnError) {
  // The process id keeps two runs on one machine out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("velto-hostile-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path db = dir / "progress.db";
  {
    // Creates the file with a value in it. The engine ends with the block, so the next one opens
    // the file after its permissions have changed.
    Engine e(EngineConfig{.savePath = db.string()});
    ASSERT_TRUE(e.prefs().setString("ConsentSdk.status", "obtained"));
  }
  // Root ignores write bits: the file is made immutable instead.
  bool readOnly = ::geteuid() == 0 ? setImmutable(db, true)
                                   : (fs::permissions(db, fs::perms::owner_write, fs::perm_options::remove), true);
  if (readOnly) {
    Engine e(EngineConfig{.savePath = db.string()});
    e.log.toStderr = false;
    // Asks the opened store itself, since a changed permission does not prove that writes fail.
    if (e.prefs().writable()) readOnly = false;  // this file system takes writes anyway
    Automation a(e, [](const Json&) {});
    if (readOnly) {
      // handle returns the answer directly, so the automation's callback can ignore its output.
      Json answer = a.handle(Json{{"cmd", "consent"}, {"reset", true}});
      EXPECT_EQ(answer["ok"], false);
      // The answer carries the store's own error text.
      EXPECT_EQ(answer["error"], e.prefs().lastError());
      EXPECT_NE(answer.value("error", "").find("could not"), std::string::npos) << answer;
    }
  }
  // An immutable file cannot be deleted even by root, so the flag goes before the folder is
  // removed.
  if (::geteuid() == 0) setImmutable(db, false);
  fs::permissions(db, fs::perms::owner_write, fs::perm_options::add);
  fs::remove_all(dir);
  // Comes after the cleanup because GTEST_SKIP returns from the test at once.
  if (!readOnly) GTEST_SKIP() << "this machine cannot make a file refuse writes";
}

// Every bounded field and argument, and every template field, is in the protocol's limits.
TEST(HostileLines, TheLimitsTableListsEveryRange) {
  // Kept twice: as lines, to match a name and its range in one row, and as one text, for names
  // that need no range.
  std::ifstream in(std::string(VELTO_SOURCE_DIR) + "/docs/automation.md");
  std::vector<std::string> lines;
  std::string doc;
  for (std::string l; std::getline(in, l);) {
    lines.push_back(l);
    doc += l + "\n";
  }
  // A file that could not be opened gives no lines and stops the test here, before a long list of
  // missing names.
  ASSERT_FALSE(lines.empty());
  // Nine significant digits without trailing zeros: 1000000 prints as "1000000", not "1e+06", and
  // 2 prints as "2".
  auto text = [](double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return std::string(buf);
  };
  // The name in backticks and the range must stand on the same line; a range of 0 to 64 is looked
  // up as "0 to 64".
  auto listed = [&](const std::string& name, Range r) {
    std::string range = text(r.lo) + " to " + text(r.hi);
    for (auto& l : lines)
      if (l.find("`" + name + "`") != std::string::npos && l.find(range) != std::string::npos) return true;
    return false;
  };
  int bounded = 0;
  for (const ClassInfo* c : ClassRegistry::all()) {
    for (auto& f : c->fields) {
      std::string name = c->name + "." + f.name;
      if (f.range) {
        ++bounded;
        EXPECT_TRUE(listed(name, *f.range)) << name;
      }
      // A template field has no numbers to list, so its name anywhere in the document is enough.
      if (f.templateOnly) {
        EXPECT_NE(doc.find("`" + name + "`"), std::string::npos) << name;
      }
    }
    for (auto& o : c->ops)
      for (auto& r : o.argRanges)
        if (r) {
          // An operation's arguments are listed under the operation's name; those without a range
          // are passed over.
          ++bounded;
          EXPECT_TRUE(listed(c->name + "." + o.name, *r)) << c->name << "." << o.name;
        }
  }
  // Guards against an empty registry, with which the loops above would check nothing and pass.
  EXPECT_GT(bounded, 20);
}
