// The automation interface: one answer per command, errors named, the run goes on.
#include <gtest/gtest.h>

#include "engine/automation.h"
#include "engine/engine.h"

using namespace velto;

namespace {
class Counter : public Behaviour<Counter> {
  VELTO_CLASS(Counter)
 public:
  int value = 0;
  Ref<GameObject> link;
  int Add(int n) { value += n; return value; }
  static void reflect(ClassBuilder<Counter>& c) {
    c.field("value", &Counter::value).field("link", &Counter::link).op("Add", &Counter::Add);
  }
};

struct AutomationFixture : ::testing::Test {
  Engine e;
  std::vector<Json> out;
  Automation a{e, [this](const Json& j) { out.push_back(j); }};
  AutomationFixture() { e.log.toStderr = false; }
  Json run(const std::string& line) {
    out.clear();
    a.handleLine(line);
    for (auto& j : out)
      if (j.contains("ok")) return j;
    return {};
  }
};
}  // namespace

TEST_F(AutomationFixture, ErrorsAreAnsweredAndTheRunGoesOn) {
  struct Case { const char* line; const char* error; };
  const Case cases[] = {
      {"{not json", "malformed JSON"},
      {"[1,2]", "a command must be a JSON object"},
      {R"({"x":1})", "missing \"cmd\""},
      {R"({"cmd":"fly"})", "unknown command \"fly\""},
      {R"({"cmd":"step","frames":-3})", "\"frames\" must be a whole number from 0 to 10000000"},
      {R"({"cmd":"step","frames":"many"})", "\"frames\" must be a number"},
      {R"({"cmd":"pointer","action":"tap","x":1,"y":2})", "\"action\" must be down, move or up"},
      {R"({"cmd":"inspect","path":"Nowhere"})", "no object at \"Nowhere\""},
      {R"({"cmd":"call","path":"C","behaviour":"Counter","op":"Fly"})", "Counter has no operation \"Fly\""},
      {R"({"cmd":"call","path":"C","behaviour":"Counter","op":"Add","args":["x"]})", "bad arguments: expected an integer"},
      {R"({"cmd":"set","path":"C","behaviour":"Counter","field":"value","value":"x"})", "cannot set \"value\": expected an integer"},
      {R"({"cmd":"set","path":"C","behaviour":"Counter","field":"link","value":"Nowhere"})", "cannot set \"link\": no object at Nowhere"},
      {R"({"cmd":"click","path":"C"})", "\"C\" is not a button"},
      {R"({"cmd":"load_scene","name":"Atlantis"})", "no scene named \"Atlantis\""},
      {R"({"cmd":"pref_set","key":"k","int":99999999999})", "\"int\" is out of the 32-bit range"},
      {R"({"cmd":"device","network":"wifi6"})", "\"network\" must be none, carrier or local"},
      {R"({"cmd":"ads","watch":"half"})", "\"watch\" must be reward or close"},
      {R"({"cmd":"screenshot","path":"/tmp/x.png"})", "screenshots need the windowed front-end"},
  };
  e.create("C")->add<Counter>();
  for (auto& c : cases) {
    Json r = run(c.line);
    EXPECT_EQ(r.value("ok", true), false) << c.line;
    EXPECT_EQ(r.value("error", ""), c.error) << c.line;
  }
  Json ok = run(R"({"cmd":"step","frames":2,"id":"s1"})");
  EXPECT_EQ(ok["ok"], true);
  EXPECT_EQ(ok["id"], "s1");
  EXPECT_EQ(ok["frame"], 2);
}

TEST_F(AutomationFixture, CallSetInspectFindAndPrefs) {
  GameObject* o = e.create("C");
  o->add<Counter>();
  o->tag = "Thing";
  EXPECT_EQ(run(R"({"cmd":"call","path":"C","behaviour":"Counter","op":"Add","args":[5]})")["result"], 5);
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
  for (auto& j : out) sawEvent |= j.value("event", "") == "pref" && j["key"] == "MoneyAmount" && j["value"] == 120;
  EXPECT_TRUE(sawEvent);
  EXPECT_EQ(run(R"({"cmd":"prefs"})")["prefs"]["MoneyAmount"], (Json{{"type", "int"}, {"value", 120}}));
  run(R"({"cmd":"wait","seconds":0.5})");
  EXPECT_NEAR(e.time.time, 0.5, 1e-9);
  EXPECT_FALSE(a.handleLine(R"({"cmd":"quit"})"));
}
