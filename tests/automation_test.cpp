// The automation interface: one answer per command, errors named, the run goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/automation.h"
#include "engine/class_builder.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/rendering.h"
#include "engine/time.h"

using namespace velto;

namespace {
// Carries one field of each kind the commands have to convert: whole number, float, vector, text
// and object reference. Tests read the members directly to check what a command really changed.
class Counter : public Behaviour<Counter> {
  VELTO_CLASS(Counter)
 public:
  int value = 0;
  float speed = 1;
  Vec3 at{};
  std::string label;
  // Scripts write this as a path and read it back as a path; a path that leads nowhere is refused.
  Ref<GameObject> link;
  // Returns the new total, which reaches the script as "result", so one call shows that the
  // argument went in and the return value came out.
  int Add(int n) { value += n; return value; }
  static void reflect(ClassBuilder<Counter>& c) {
    c.field("value", &Counter::value).field("speed", &Counter::speed).field("at", &Counter::at)
     .field("label", &Counter::label).field("link", &Counter::link).op("Add", &Counter::Add);
  }
};
VELTO_REGISTER(Counter)

// Known to scripts by another name than its C++ one.
class Tally : public Behaviour<Tally> {
  // The second argument is the name scripts and the class registry use. The C++ name is then
  // unknown to both.
  VELTO_CLASS_NAMED(Tally, "ScoreKeeper")
 public:
  int total = 0;
  int Add(int n) { return total += n; }
  static void reflect(ClassBuilder<Tally>& c) { c.field("total", &Tally::total).op("Add", &Tally::Add); }
};
VELTO_REGISTER(Tally)

struct AutomationFixture : ::testing::Test {
  // Declared before the automation object, which holds on to the engine and whose output lambda
  // writes to the list. Members are destroyed in reverse order, so both outlive it.
  Engine e;
  std::vector<Json> out;
  Automation a{e, [this](const Json& j) { out.push_back(j); }};
  AutomationFixture() { e.log.toStderr = false; }
  // Returns the answer to one command. Events arrive through the same output but carry no "ok",
  // which is how the two are told apart. The list is cleared first and kept afterwards, so a test
  // can still look at the events of its last command. With no answer the result is a null value.
  Json run(const std::string& line) {
    out.clear();
    a.handleLine(line);
    for (auto& j : out)
      if (j.contains("ok")) return j;
    return {};
  }
};
}  // namespace

// Each row gives one faulty command and the full text of its error, which scripts may match on.
// The rows share one engine, so a command that broke something would disturb those after it.
TEST_F(AutomationFixture, ErrorsAreAnsweredAndTheRunGoesOn) {
  struct Case { const char* line; const char* error; };
  const Case cases[] = {
      {"{not json", "malformed JSON"},
      {"[1,2]", "a command must be a JSON object"},
      {R"({"x":1})", "missing \"cmd\""},
      {R"({"cmd":"fly"})", "unknown command \"fly\""},
      {R"({"cmd":"step","frames":-3})", "\"frames\" must be a whole number from 0 to 216000"},
      {R"({"cmd":"step","frames":"many"})", "\"frames\" must be a number"},
      {R"({"cmd":"pointer","action":"tap","x":1,"y":2})", "\"action\" must be down, move or up"},
      {R"({"cmd":"inspect","path":"Nowhere"})", "no object at \"Nowhere\""},
      {R"({"cmd":"call","path":"C","behaviour":"Counter","op":"Fly"})", "Counter has no operation \"Fly\""},
      {R"({"cmd":"call","path":"C","behaviour":"Counter","op":"Add","args":["x"]})", "bad arguments: expected an integer"},
      {R"({"cmd":"set","path":"C","behaviour":"Counter","field":"value","value":"x"})", "cannot set \"value\": expected an integer"},
      {R"({"cmd":"set","path":"C","behaviour":"Counter","field":"link","value":"Nowhere"})", "cannot set \"link\": no object at Nowhere"},
      {R"({"cmd":"click","path":"C"})", "\"C\" is not a button"},
      {R"({"cmd":"load_scene","name":"Atlantis"})", "no scene named \"Atlantis\""},
      {R"({"cmd":"pref_set","key":"k","int":99999999999})", "\"int\" must be a whole number from -2147483648 to 2147483647"},
      {R"({"cmd":"device","network":"wifi6"})", "\"network\" must be none, carrier or local"},
      {R"({"cmd":"ads","watch":"half"})", "\"watch\" must be reward or close"},
      {R"({"cmd":"screenshot","path":"/tmp/x.png"})", "screenshots need the windowed front-end"},
  };
  e.create("C")->add<Counter>();
  for (auto& c : cases) {
    Json r = run(c.line);
    // The default is true, so an answer that lacks "ok" fails here instead of passing as an error.
    EXPECT_EQ(r.value("ok", true), false) << c.line;
    EXPECT_EQ(r.value("error", ""), c.error) << c.line;
  }
  // Frame 2 after two steps means none of the rejected step commands moved the engine. The id
  // comes back unchanged, letting a script pair answers with commands.
  Json ok = run(R"({"cmd":"step","frames":2,"id":"s1"})");
  EXPECT_EQ(ok["ok"], true);
  EXPECT_EQ(ok["id"], "s1");
  EXPECT_EQ(ok["frame"], 2);
}

TEST_F(AutomationFixture, AClassIsReachedByItsPublicNameOnly) {
  e.create("K")->add<Tally>();
  // The registry, component lookup and the commands must agree on the public name; the last call
  // in this test shows that the C++ name gets an error rather than a silent match.
  ASSERT_NE(ClassRegistry::find("ScoreKeeper"), nullptr);
  EXPECT_EQ(ClassRegistry::find("Tally"), nullptr);
  EXPECT_NE(e.find("K")->findComponent("ScoreKeeper"), nullptr);
  EXPECT_EQ(run(R"({"cmd":"find","behaviour":"ScoreKeeper"})")["paths"], Json::array({"K"}));
  EXPECT_EQ(run(R"({"cmd":"call","path":"K","behaviour":"ScoreKeeper","op":"Add","args":[3]})")["result"], 3);
  Json obj = run(R"({"cmd":"inspect","path":"K"})")["object"];
  EXPECT_EQ(obj["behaviours"][0]["type"], "ScoreKeeper");
  EXPECT_EQ(obj["behaviours"][0]["fields"]["total"], 3);
  EXPECT_EQ(run(R"({"cmd":"call","path":"K","behaviour":"Tally","op":"Add","args":[3]})")["ok"], false);
}

// One pass through the commands a script uses most, each checked by what a later command reports
// and not just by its own answer.
TEST_F(AutomationFixture, CallSetInspectFindAndPrefs) {
  GameObject* o = e.create("C");
  o->add<Counter>();
  o->tag = "Thing";
  EXPECT_EQ(run(R"({"cmd":"call","path":"C","behaviour":"Counter","op":"Add","args":[5]})")["result"], 5);
  // The object is linked to itself, which also shows that inspect writes a reference as a path and
  // does not follow it into an endless loop.
  EXPECT_EQ(run(R"({"cmd":"set","path":"C","behaviour":"Counter","field":"link","value":"C"})")["ok"], true);
  Json obj = run(R"({"cmd":"inspect","path":"C"})")["object"];
  EXPECT_EQ(obj["tag"], "Thing");
  EXPECT_EQ(obj["behaviours"][0]["type"], "Counter");
  EXPECT_EQ(obj["behaviours"][0]["fields"]["value"], 5);
  EXPECT_EQ(obj["behaviours"][0]["fields"]["link"], "C");
  EXPECT_EQ(run(R"({"cmd":"find","tag":"Thing"})")["paths"], Json::array({"C"}));
  EXPECT_EQ(run(R"({"cmd":"find","behaviour":"Counter"})")["paths"], Json::array({"C"}));
  run(R"({"cmd":"pref_set","key":"MoneyAmount","int":120})");
  bool sawEvent = false;
  // Reads what the pref_set above left in the output list, so no other command may run in between.
  // The key test relies on the event check coming first, as other messages have no such key.
  for (auto& j : out) sawEvent |= j.value("event", "") == "pref" && j["key"] == "MoneyAmount" && j["value"] == 120;
  EXPECT_TRUE(sawEvent);
  // A preference is listed with its type, so a script can tell a stored whole number from a text
  // or a float.
  EXPECT_EQ(run(R"({"cmd":"prefs"})")["prefs"]["MoneyAmount"], (Json{{"type", "int"}, {"value", 120}}));
  run(R"({"cmd":"wait","seconds":0.5})");
  // A tolerance, because game time is a sum of floating-point frame steps.
  EXPECT_NEAR(e.time.time, 0.5, 1e-9);
  // A false return tells the loop that feeds in lines to stop; "quit" does not end the process by
  // itself.
  EXPECT_FALSE(a.handleLine(R"({"cmd":"quit"})"));
}

// Wrong types, deep nesting and oversized text must each end in an ordinary error answer, with no
// exception escaping and no change to the engine.
TEST_F(AutomationFixture, HostileInputIsAnsweredAndTheRunGoesOn) {
  // Brackets are balanced, so the text is well-formed and the depth limit of 64 is what refuses
  // it. Handling 50,000 levels by recursion could exhaust the stack.
  const std::string deep = std::string(50000, '[') + std::string(50000, ']');
  // One byte over the limit, 65537 in all, to catch a comparison that is off by one.
  const std::string big(automation_limits::kMaxStringBytes + 1, 'x');
  struct Case { std::string line; std::string error; };
  const Case cases[] = {
      {R"({"cmd":null})", "\"cmd\" must be a string"},
      {R"({"cmd":7,"id":[1,{"a":2}]})", "\"cmd\" must be a string"},
      {R"({"cmd":["step"]})", "\"cmd\" must be a string"},
      {R"({"cmd":{"x":1}})", "\"cmd\" must be a string"},
      {R"({"cmd":"step","id":)" + deep + "}", "JSON nested deeper than 64 levels"},
      {R"({"cmd":"set","path":"C","behaviour":"Counter","field":"at","value":)" + deep + "}",
       "JSON nested deeper than 64 levels"},
      {R"({"cmd":"inspect","path":5})", "\"path\" must be a string"},
      {R"({"cmd":"inspect","oid":"C"})", "\"oid\" must be a number"},
      {R"({"cmd":"inspect"})", "missing \"path\" or \"oid\""},
      {R"({"cmd":"find","tag":null})", "\"tag\" must be a string"},
      {R"({"cmd":"call","path":"C","behaviour":"Counter","op":"Add","args":{"n":1}})", "\"args\" must be an array"},
      {R"({"cmd":"set","path":"C","behaviour":"Counter","field":"at","value":["a",1,2]})",
       "cannot set \"at\": expected a number"},
      {R"({"cmd":"set","path":"C","behaviour":"MeshRenderer","field":"material","value":5})",
       "cannot set \"material\": expected {\"color\": [r, g, b, a], \"texture\": ...}"},
      {R"({"cmd":"ads","error":5})", "\"error\" must be a text or null"},
      {R"({"cmd":"key","key":{}})", "\"key\" must be a string"},
      {R"({"cmd":"pref_set","key":"k","string":")" + big + "\"}", "\"string\" is longer than 65536 bytes"},
      {R"({"cmd":"pref_set","key":")" + big + R"(","int":1})", "\"key\" is longer than 65536 bytes"},
      {R"({"cmd":"set","path":"C","behaviour":"Counter","field":"label","value":")" + big + "\"}",
       "\"value\" holds a string longer than 65536 bytes"},
      {std::string(automation_limits::kMaxLineBytes + 1, ' ') + "{}", "line longer than 1048576 bytes"},
  };
  GameObject* c0 = e.create("C");
  c0->add<Counter>();
  // The material row in the table needs a renderer on this object; otherwise it would fail for a
  // missing component and not for the bad value.
  c0->add<MeshRenderer>();
  for (auto& c : cases) {
    Json r = run(c.line);
    // Some of these lines run to a megabyte, so a failure message shows just their first 80
    // characters.
    EXPECT_EQ(r.value("ok", true), false) << c.line.substr(0, 80);
    EXPECT_EQ(r.value("error", ""), c.error) << c.line.substr(0, 80);
  }
  // The id is echoed even when "cmd" itself is unusable, and it may be any JSON value, here an
  // array with an object inside.
  EXPECT_EQ(run(R"({"cmd":7,"id":[1,{"a":2}]})")["id"], Json::parse(R"([1,{"a":2}])"));
  // The oversized key and text came from pref_set commands, so an empty store shows that the
  // length is checked before anything is written.
  EXPECT_TRUE(e.prefs().all().empty());
  // The first step that succeeds gives frame 1, so no row above advanced the engine.
  EXPECT_EQ(run(R"({"cmd":"step","id":2})")["frame"], 1);
}

// Values are checked before they are narrowed, since converting an out-of-range double to an int
// or a float is undefined in C++. For example, 1e39 is a fine double but exceeds the largest
// float, about 3.4e38, and 18446744073709551615 fits an unsigned 64-bit number but not a signed
// one.
TEST_F(AutomationFixture, NumbersOutOfRangeAreErrorsAndChangeNothing) {
  struct Case { const char* line; const char* error; };
  const Case cases[] = {
      {R"({"cmd":"pref_set","key":"f","float":1e39})", "\"float\" must be from -3.40282347e+38 to 3.40282347e+38"},
      {R"({"cmd":"set","path":"C","behaviour":"Counter","field":"value","value":1e308})", "cannot set \"value\": integer out of range"},
      {R"({"cmd":"set","path":"C","behaviour":"Counter","field":"value","value":99999999999})", "cannot set \"value\": integer out of range"},
      {R"({"cmd":"set","path":"C","behaviour":"Counter","field":"speed","value":1e39})", "cannot set \"speed\": number out of range"},
      {R"({"cmd":"set","path":"C","behaviour":"Counter","field":"at","value":[0,-1e39,0]})", "cannot set \"at\": number out of range"},
      {R"({"cmd":"call","path":"C","behaviour":"Counter","op":"Add","args":[1e300]})", "bad arguments: integer out of range"},
      {R"({"cmd":"load_scene","index":1e300})", "\"index\" must be a whole number from -2147483648 to 2147483647"},
      {R"({"cmd":"inspect","oid":1e300})", "\"oid\" must be a whole number from 1 to 9223372036854775807"},
      {R"({"cmd":"inspect","oid":18446744073709551615})", "\"oid\" must be a whole number from 1 to 9223372036854775807"},
      {R"({"cmd":"pointer","action":"down","x":1e300,"y":0})", "\"x\" must be from -1000000000 to 1000000000"},
      {R"({"cmd":"device","memory_mb":1e300})", "\"memory_mb\" must be a whole number from 0 to 10000000"},
      {R"({"cmd":"step","frames":1e300})", "\"frames\" must be a whole number from 0 to 216000"},
      {R"({"cmd":"step","frames":216001})", "\"frames\" must be a whole number from 0 to 216000"},
      {R"({"cmd":"wait","seconds":3600.5})", "\"seconds\" must be from 0 to 3600"},
  };
  Counter* counter = e.create("C")->add<Counter>();
  for (auto& c : cases) {
    Json r = run(c.line);
    EXPECT_EQ(r.value("ok", true), false) << c.line;
    EXPECT_EQ(r.value("error", ""), c.error) << c.line;
  }
  EXPECT_EQ(counter->value, 0);
  EXPECT_EQ(counter->speed, 1);
  // One of the three coordinates in the table was out of range, and the vector is still at its
  // default: a set takes effect as a whole or not at all.
  EXPECT_EQ(counter->at, Vec3{});
  EXPECT_TRUE(e.prefs().all().empty());
  EXPECT_EQ(e.time.frameCount, 0);
  // The lowest 32-bit value is inside the range, so the limit is inclusive and the check must not
  // reject its own boundary.
  EXPECT_EQ(run(R"({"cmd":"set","path":"C","behaviour":"Counter","field":"value","value":-2147483648})")["ok"], true);
  EXPECT_EQ(counter->value, INT32_MIN);
}

// A path counts same-named siblings, so it changes when an earlier one goes. The oid belongs to
// the object, and a script that keeps a handle across frames has to use that.
TEST_F(AutomationFixture, ObjectIdsStayWithTheirObjectWhenPathsShift) {
  GameObject* row = e.create("Row");
  for (int i = 0; i < 3; ++i) e.create("Cell", row)->add<Counter>()->value = i;
  Json found = run(R"({"cmd":"find","name":"Cell"})");
  // The first of several equal names has no suffix; the second is #1 and the third #2.
  EXPECT_EQ(found["paths"], Json::parse(R"(["Row/Cell","Row/Cell#1","Row/Cell#2"])"));
  ASSERT_EQ(found["oids"].size(), 3u);
  Json first = found["oids"][0], third = found["oids"][2];
  e.destroy(row->child(0));
  // A destroyed object leaves its parent during a frame, so the shift of paths is visible after
  // this step.
  run(R"({"cmd":"step"})");
  // The path of the third cell has shifted; its oid has not.
  Json obj = run(Json{{"cmd", "inspect"}, {"oid", third}}.dump())["object"];
  EXPECT_EQ(obj["path"], "Row/Cell#1");
  EXPECT_EQ(obj["oid"], third);
  EXPECT_EQ(obj["behaviours"][0]["fields"]["value"], 2);
  // The third cell holds 2, and 2 + 5 = 7 shows that the oid led to that cell and not to another.
  EXPECT_EQ(run(Json{{"cmd", "call"}, {"oid", third}, {"behaviour", "Counter"}, {"op", "Add"}, {"args", {5}}}.dump())["result"], 7);
  EXPECT_EQ(run(Json{{"cmd", "set"}, {"oid", third}, {"behaviour", "Counter"}, {"field", "value"}, {"value", 1}}.dump())["ok"], true);
  EXPECT_EQ(row->child(1)->get<Counter>()->value, 1);
  // The id of a destroyed object gives an error; it is not passed on to the sibling that took over
  // the path.
  EXPECT_EQ(run(Json{{"cmd", "inspect"}, {"oid", first}}.dump())["error"], "no object with oid " + first.dump());
  // A new object never takes an old id.
  GameObject* again = e.create("Cell", row);
  // The new cell takes the path the third one had at first, but its id is greater than any given
  // out before it here, so an old handle cannot reach it by mistake.
  EXPECT_GT(run(R"({"cmd":"inspect","path":"Row/Cell#2"})")["object"]["oid"].get<uint64_t>(), third.get<uint64_t>());
  EXPECT_EQ(again->serial(), run(R"({"cmd":"find","name":"Cell"})")["oids"][2]);
}

// Compares differences between two readings, not totals, so objects the engine makes for itself do
// not matter. The frames are 5 + 1 = 6, and the destroyed cell takes its one Counter with it.
TEST_F(AutomationFixture, StatsCountLiveObjectsAndTheFramesStepped) {
  GameObject* row = e.create("Row");
  for (int i = 0; i < 3; ++i) e.create("Cell", row)->add<Counter>();
  Json before = run(R"({"cmd":"stats"})");
  run(R"({"cmd":"step","frames":5})");
  e.destroy(row->child(0));
  run(R"({"cmd":"step"})");
  Json after = run(R"({"cmd":"stats"})");
  EXPECT_EQ(after["frames"].get<long long>() - before["frames"].get<long long>(), 6);
  EXPECT_EQ(before["objects"].get<long long>() - after["objects"].get<long long>(), 1) << "a destroyed object is gone";
  EXPECT_EQ(before["components"].get<long long>() - after["components"].get<long long>(), 1);
  // Not strictly greater, as six short frames may take less time than the clock can resolve.
  EXPECT_GE(after["frame_cpu_seconds"].get<double>(), before["frame_cpu_seconds"].get<double>());
}

TEST_F(AutomationFixture, ProjectTurnsWorldAndScreenPointsBothWays) {
  // Asked before a camera exists, because a projection has no meaning without one; it must be an
  // error and not a made-up point.
  EXPECT_EQ(run(R"({"cmd":"project","world":[0,0,0]})")["error"], "the scene has no main camera");
  GameObject* camObj = e.create("Camera");
  camObj->add<Camera>();
  camObj->setPosition({0, 10, -10});
  camObj->setEulerAngles({45, 0, 0});
  GameObject* target = e.create("Target");
  target->setPosition({1.5f, 0.25f, 2});
  // Asks for the same point in two ways, by object and by coordinates. The results are compared
  // exactly, so both commands have to go through the same calculation.
  Json sp = run(R"({"cmd":"screen_point","path":"Target"})");
  Json scr = run(R"({"cmd":"project","world":[1.5,0.25,2]})")["screen"];
  ASSERT_EQ(scr.size(), 3u);
  EXPECT_EQ(scr[0], sp["x"]);
  EXPECT_EQ(scr[1], sp["y"]);
  EXPECT_EQ(scr[2], sp["z"]);
  // A screen position alone stands for a whole ray, so the third number of the projection is
  // passed back as the depth to fix one point on it.
  Json back = run(Json{{"cmd", "project"}, {"screen", {scr[0], scr[1]}}, {"depth", scr[2]}}.dump())["world"];
  ASSERT_EQ(back.size(), 3u);
  // The way there and back goes through rounded arithmetic, hence a tolerance of a thousandth of a
  // unit.
  EXPECT_NEAR(back[0].get<double>(), 1.5, 1e-3);
  EXPECT_NEAR(back[1].get<double>(), 0.25, 1e-3);
  EXPECT_NEAR(back[2].get<double>(), 2, 1e-3);
  // A camera is present by now, so these errors come from the arguments. Giving both "world" and
  // "screen" is refused like giving neither, since the direction of the conversion would be
  // unclear.
  struct Case { const char* line; const char* error; };
  const Case cases[] = {
      {R"({"cmd":"project"})", "project needs one of \"world\" or \"screen\""},
      {R"({"cmd":"project","world":[0,0,0],"screen":[0,0]})", "project needs one of \"world\" or \"screen\""},
      {R"({"cmd":"project","world":[0,0]})", "\"world\" must be [x, y, z]"},
      {R"({"cmd":"project","world":[0,"a",0]})", "\"world\" must be [x, y, z] of numbers"},
      {R"({"cmd":"project","world":[0,1e300,0]})", "\"world\" coordinates must be within 1000000000"},
      {R"({"cmd":"project","screen":[10,10]})", "missing \"depth\""},
  };
  for (auto& c : cases) EXPECT_EQ(run(c.line).value("error", ""), c.error) << c.line;
}

TEST_F(AutomationFixture, ACommandRegisteredElsewhereIsOneTableEntry) {
  // Static, so the registration happens once per process. The table outlives the test, and a
  // repeated run would otherwise be refused as a duplicate.
  static const bool registered = registerAutomationCommand(
      {"test_double", [](CommandCall& c) { c.response["twice"] = 2 * c.integer("n", -100, 100); },
       "`n` (-100 to 100): answers twice n", {"n"}});
  EXPECT_TRUE(registered);
  // A name already taken is refused, for added commands and built-in ones alike. The answer of 42
  // below shows that the first handler is still the one in use.
  EXPECT_FALSE(registerAutomationCommand({"test_double", [](CommandCall&) {}, "again"}));
  EXPECT_FALSE(registerAutomationCommand({"step", [](CommandCall&) {}, "a second step"}));
  // Compares the whole answer: the handler supplied just "twice", while "ok" and the id were added
  // around it. The range given to the integer reader also produces the error text in the next
  // check.
  EXPECT_EQ(run(R"({"cmd":"test_double","n":21,"id":"d"})"), (Json{{"ok", true}, {"twice", 42}, {"id", "d"}}));
  EXPECT_EQ(run(R"({"cmd":"test_double","n":101})")["error"], "\"n\" must be a whole number from -100 to 100");
  // Help is built from the same table, so a command added from outside is listed like a built-in
  // one, and each entry must bring a description.
  Json help = run(R"({"cmd":"help"})")["commands"];
  std::vector<std::string> names;
  for (auto& c : help) {
    names.push_back(c["cmd"]);
    EXPECT_FALSE(c["help"].get<std::string>().empty());
  }
  EXPECT_EQ(names.front(), "step");
  EXPECT_NE(std::find(names.begin(), names.end(), "test_double"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "project"), names.end());
}

// Bounds the memory one input line can take while keeping the stream in step: the rest of the long
// line is read and dropped up to its newline.
TEST(AutomationReadLine, AnOverlongLineIsCutAndTheNextLineIsWhole) {
  std::string big(automation_limits::kMaxLineBytes * 2, 'x');
  std::istringstream in(big + "\nsecond\nlast");
  std::string line;
  ASSERT_TRUE(Automation::readLine(in, line));
  // One byte more than the limit is kept on purpose. Cut to exactly the limit, the line would pass
  // the length check later and be treated as a complete command.
  EXPECT_EQ(line.size(), automation_limits::kMaxLineBytes + 1);
  ASSERT_TRUE(Automation::readLine(in, line));
  EXPECT_EQ(line, "second");
  ASSERT_TRUE(Automation::readLine(in, line));
  // The last line has no newline and is still delivered; the end of input is reported by the call
  // after it.
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(Automation::readLine(in, line));
}
