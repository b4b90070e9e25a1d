#include "engine/automation.h"

#include <cmath>

#include "engine/ads_sdk.h"
#include "engine/consent_command.h"
#include "engine/engine.h"

namespace velto {

namespace {

struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const Json& need(const Json& cmd, const char* key) {
  if (!cmd.contains(key)) throw CommandError(std::string("missing \"") + key + "\"");
  return cmd[key];
}

std::string needString(const Json& cmd, const char* key) {
  const Json& v = need(cmd, key);
  if (!v.is_string()) throw CommandError(std::string("\"") + key + "\" must be a string");
  return v.get<std::string>();
}

double needNumber(const Json& cmd, const char* key) {
  const Json& v = need(cmd, key);
  if (!v.is_number()) throw CommandError(std::string("\"") + key + "\" must be a number");
  double d = v.get<double>();
  if (!std::isfinite(d)) throw CommandError(std::string("\"") + key + "\" must be finite");
  return d;
}

Json vec(Vec3 v) { return Json::array({v.x, v.y, v.z}); }

}  // namespace

Automation::Automation(Engine& engine, Output out, double dt) : engine_(engine), out_(std::move(out)), dt_(dt) {
  listener_ = engine_.addEventListener([this](const Json& ev) { out_(ev); });
  sink_ = engine_.log.addSink([this](const LogEntry& e) {
    Json ev{{"event", "log"}, {"level", logLevelName(e.level)}, {"text", e.text}};
    engine_.emit(std::move(ev));
  });
}

Automation::~Automation() {
  engine_.removeEventListener(listener_);
  engine_.log.removeSink(sink_);
}

void Automation::stepFrame() {
  engine_.frame(dt_);
  if (afterFrame) afterFrame();
}

Json Automation::inspect(const GameObject& o) {
  Json j;
  j["name"] = o.name;
  j["path"] = o.path();
  j["active"] = o.activeSelf();
  j["visible"] = o.activeInHierarchy();
  j["tag"] = o.tag;
  j["layer"] = o.layer();
  j["position"] = vec(o.position());
  j["rotation"] = vec(o.eulerAngles());
  j["scale"] = vec(o.lossyScale());
  Json ch = Json::array();
  for (auto& c : o.children()) ch.push_back(c->name);
  j["children"] = ch;
  Json widgets = Json::array();
  Json behaviours = Json::array();
  for (auto& c : o.components()) {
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

bool Automation::handleLine(const std::string& line) {
  size_t first = line.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return true;  // blank lines are ignored
  Json cmd = Json::parse(line, nullptr, false);
  Json resp;
  if (cmd.is_discarded()) {
    resp = {{"ok", false}, {"error", "malformed JSON"}};
  } else {
    resp = handle(cmd);
  }
  out_(resp);
  return !(cmd.is_object() && cmd.value("cmd", "") == "quit" && resp.value("ok", false));
}

Json Automation::handle(const Json& cmd) {
  Json resp{{"ok", true}};
  if (cmd.is_object() && cmd.contains("id")) resp["id"] = cmd["id"];
  try {
    if (!cmd.is_object()) throw CommandError("a command must be a JSON object");
    if (!cmd.contains("cmd") || !cmd["cmd"].is_string()) throw CommandError("missing \"cmd\"");
    std::string name = cmd["cmd"].get<std::string>();
    Engine& e = engine_;
    auto object = [&](const Json& c) -> GameObject& {
      std::string p = needString(c, "path");
      GameObject* o = e.findPath(p);
      if (!o) throw CommandError("no object at \"" + p + "\"");
      return *o;
    };
    auto component = [&](const Json& c) -> Component& {
      GameObject& o = object(c);
      std::string type = needString(c, "behaviour");
      Component* comp = o.findComponent(type);
      if (!comp) throw CommandError("\"" + o.path() + "\" has no " + type);
      return *comp;
    };

    if (name == "step") {
      double f = cmd.contains("frames") ? needNumber(cmd, "frames") : 1;
      if (f < 0 || f > 1e7 || f != std::floor(f)) throw CommandError("\"frames\" must be a whole number from 0 to 10000000");
      for (long i = 0; i < static_cast<long>(f); ++i) stepFrame();
    } else if (name == "wait") {
      double s = needNumber(cmd, "seconds");
      if (s < 0 || s > 1e5) throw CommandError("\"seconds\" must be from 0 to 100000");
      double end = e.time.unscaledTime + s;
      while (e.time.unscaledTime + 1e-9 < end) stepFrame();
    } else if (name == "pointer") {
      std::string a = needString(cmd, "action");
      float x = static_cast<float>(needNumber(cmd, "x")), y = static_cast<float>(needNumber(cmd, "y"));
      Input::PointerAction act;
      if (a == "down") act = Input::PointerAction::Down;
      else if (a == "move") act = Input::PointerAction::Move;
      else if (a == "up") act = Input::PointerAction::Up;
      else throw CommandError("\"action\" must be down, move or up");
      e.input.queuePointer(act, x, y);
    } else if (name == "key") {
      std::string k = needString(cmd, "key");
      if (k.empty() || k.size() > 32) throw CommandError("\"key\" must be a key name");
      if (k.size() == 1 && k[0] >= 'a' && k[0] <= 'z') k[0] = static_cast<char>(k[0] - 'a' + 'A');
      e.input.queueKey(k);
    } else if (name == "click") {
      GameObject& o = object(cmd);
      auto* b = o.get<Button>();
      if (!b) throw CommandError("\"" + o.path() + "\" is not a button");
      if (!o.activeInHierarchy()) throw CommandError("\"" + o.path() + "\" is hidden");
      if (!b->interactable || !b->enabled()) throw CommandError("\"" + o.path() + "\" is not clickable");
      b->click();
    } else if (name == "call") {
      Component& c = component(cmd);
      std::string op = needString(cmd, "op");
      const OpInfo* info = c.classInfo().op(op);
      if (!info) throw CommandError(c.classInfo().name + " has no operation \"" + op + "\"");
      Json args = cmd.contains("args") ? cmd["args"] : Json::array();
      if (!args.is_array()) throw CommandError("\"args\" must be an array");
      try {
        Json r = info->call(c, args);
        if (!r.is_null()) resp["result"] = r;
      } catch (const std::invalid_argument& ex) {
        throw CommandError(std::string("bad arguments: ") + ex.what());
      }
    } else if (name == "set") {
      Component& c = component(cmd);
      std::string field = needString(cmd, "field");
      const FieldInfo* f = c.classInfo().field(field);
      if (!f) throw CommandError(c.classInfo().name + " has no field \"" + field + "\"");
      std::string err = f->set(c, need(cmd, "value"));
      if (!err.empty()) throw CommandError("cannot set \"" + field + "\": " + err);
    } else if (name == "inspect") {
      resp["object"] = inspect(object(cmd));
    } else if (name == "find") {
      Json paths = Json::array();
      if (cmd.contains("behaviour")) {
        for (Component* c : e.findAllByType(needString(cmd, "behaviour"))) paths.push_back(c->owner()->path());
      } else if (cmd.contains("tag")) {
        for (GameObject* o : e.findAllWithTag(needString(cmd, "tag"))) paths.push_back(o->path());
      } else if (cmd.contains("name")) {
        std::string n = needString(cmd, "name");
        for (GameObject* o : e.objects())
          if (o->name == n && o->activeInHierarchy() && !o->pendingDestroy()) paths.push_back(o->path());
      } else {
        throw CommandError("find needs one of \"behaviour\", \"tag\" or \"name\"");
      }
      resp["paths"] = paths;
    } else if (name == "screen_point") {
      GameObject& o = object(cmd);
      Camera* cam = e.mainCamera();
      if (!cam) throw CommandError("the scene has no main camera");
      Vec3 s = cam->worldToScreen(o.position(), e.screenSize);
      resp["x"] = s.x;
      resp["y"] = s.y;
      resp["z"] = s.z;
    } else if (name == "prefs") {
      Json p = Json::object();
      for (auto& [k, v] : e.prefs().all()) {
        if (auto* i = std::get_if<int>(&v)) p[k] = {{"type", "int"}, {"value", *i}};
        else if (auto* f = std::get_if<float>(&v)) p[k] = {{"type", "float"}, {"value", *f}};
        else p[k] = {{"type", "string"}, {"value", std::get<std::string>(v)}};
      }
      resp["prefs"] = p;
    } else if (name == "pref_set") {
      std::string k = needString(cmd, "key");
      // A value the store refused holds in memory only: an error, not a save.
      auto saved = [&](bool ok) { if (!ok) throw CommandError(e.prefs().lastError()); };
      if (cmd.contains("int")) {
        const Json& v = cmd["int"];
        if (!v.is_number_integer()) throw CommandError("\"int\" must be an integer");
        long long x = v.get<long long>();
        if (x < INT32_MIN || x > INT32_MAX) throw CommandError("\"int\" is out of the 32-bit range");
        saved(e.prefs().setInt(k, static_cast<int>(x)));
      } else if (cmd.contains("float")) {
        saved(e.prefs().setFloat(k, static_cast<float>(needNumber(cmd, "float"))));
      } else if (cmd.contains("string")) {
        saved(e.prefs().setString(k, needString(cmd, "string")));
      } else {
        throw CommandError("pref_set needs one of \"int\", \"float\" or \"string\"");
      }
    } else if (name == "pref_delete") {
      if (!e.prefs().deleteKey(needString(cmd, "key"))) throw CommandError(e.prefs().lastError());
    } else if (name == "device") {
      if (cmd.contains("network")) {
        Reachability r;
        if (!parseReachability(needString(cmd, "network"), r)) throw CommandError("\"network\" must be none, carrier or local");
        e.device.network = r;
      }
      if (cmd.contains("memory_mb")) {
        double m = needNumber(cmd, "memory_mb");
        if (m < 0 || m > 1e7) throw CommandError("\"memory_mb\" is out of range");
        e.device.memoryMb = static_cast<int>(m);
      }
    } else if (name == "ads") {
      auto& cfg = e.adsSdk().config();
      ads::SdkConfig next = cfg;
      applyAdsJson(cmd, next);
      cfg = next;
    } else if (name == "consent") {
      handleConsentCommand(e, cmd, resp);
    } else if (name == "load_scene") {
      if (cmd.contains("name")) {
        std::string n = needString(cmd, "name");
        if (!SceneRegistry::find(n)) throw CommandError("no scene named \"" + n + "\"");
        e.loadScene(n);
      } else if (cmd.contains("index")) {
        double i = needNumber(cmd, "index");
        if (i != std::floor(i) || !SceneRegistry::find(static_cast<int>(i)))
          throw CommandError("no scene with that build index");
        e.loadScene(static_cast<int>(i));
      } else {
        throw CommandError("load_scene needs \"name\" or \"index\"");
      }
    } else if (name == "screenshot") {
      if (!screenshot) throw CommandError("screenshots need the windowed front-end");
      std::string err = screenshot(needString(cmd, "path"));
      if (!err.empty()) throw CommandError(err);
    } else if (name == "quit") {
      // handled by the caller after the response
    } else if (name == "hash") {
      resp["hash"] = std::to_string(e.stateHash());
    } else {
      throw CommandError("unknown command \"" + name + "\"");
    }
    if (name == "step" || name == "wait") {
      resp["frame"] = e.time.frameCount;
      resp["time"] = e.time.time;
    }
  } catch (const std::exception& ex) {
    Json err{{"ok", false}, {"error", ex.what()}};
    if (cmd.is_object() && cmd.contains("id")) err["id"] = cmd["id"];
    return err;
  }
  return resp;
}

void applyAdsJson(const Json& j, ads::SdkConfig& c) {
  if (!j.is_object()) throw CommandError("ads settings must be an object");
  if (j.contains("fill")) {
    if (!j["fill"].is_boolean()) throw CommandError("\"fill\" must be true or false");
    c.fill = j["fill"].get<bool>();
  }
  if (j.contains("error")) {
    if (j["error"].is_null()) c.error.reset();
    else if (j["error"].is_string()) c.error = j["error"].get<std::string>();
    else throw CommandError("\"error\" must be a text or null");
  }
  if (j.contains("latency")) {
    double l = needNumber(j, "latency");
    if (l < 0 || l > 3600) throw CommandError("\"latency\" must be from 0 to 3600 seconds");
    c.latency = l;
  }
  if (j.contains("watch")) {
    std::string w = needString(j, "watch");
    if (w == "reward") c.watch = ads::SdkConfig::Watch::Reward;
    else if (w == "close") c.watch = ads::SdkConfig::Watch::Close;
    else throw CommandError("\"watch\" must be reward or close");
  }
  if (j.contains("show_error")) {
    if (j["show_error"].is_null()) c.showError.reset();
    else if (j["show_error"].is_string()) c.showError = j["show_error"].get<std::string>();
    else throw CommandError("\"show_error\" must be a text or null");
  }
  if (j.contains("never_answer")) {
    if (!j["never_answer"].is_boolean()) throw CommandError("\"never_answer\" must be true or false");
    c.neverAnswer = j["never_answer"].get<bool>();
  }
}

}  // namespace velto
