/*
 * Builds an engine from the parsed options and drives it with automation commands read line by
 * line, answering in JSON lines. makeEngine applies the settings, resolves the start scene, calls
 * the caller's hook and only then loads, so whatever the hook attaches hears the start-up.
 * runHeadless uses that hook to attach the automation and, when recording, a recorder, then passes
 * lines to both until the input ends or the automation asks to stop. Setup failures are answered
 * as JSON and give exit code 2.
 */
#include "app/headless.h"

#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/replay.h"
#include "engine/ads_sdk.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/time.h"

namespace velto {

std::unique_ptr<Engine> makeEngine(const Options& o, std::string& error,
                                   const std::function<void(Engine&)>& beforeLoad) {
  EngineConfig cfg;
  cfg.seed = o.seed;
  cfg.savePath = o.savePath ? *o.savePath : Prefs::defaultPath();
  cfg.screen = {static_cast<float>(o.width), static_cast<float>(o.height)};
  cfg.network = o.network;
  cfg.memoryMb = o.memoryMb;
  auto e = std::make_unique<Engine>(cfg);
  try {
    // Edits a copy: if applyAdsJson throws, setConfig is never reached and the engine is dropped
    // with the error.
    ads::SdkConfig ac = e->adsSdk().config();
    applyAdsJson(o.ads, ac);
    e->adsSdk().setConfig(ac);
  } catch (const std::exception& ex) {
    error = std::string("--ads: ") + ex.what();
    return nullptr;
  }
  const SceneDef* def = nullptr;
  // A scene name wins when a build index is given too.
  if (o.scene) {
    def = SceneRegistry::find(*o.scene);
    if (!def) { error = "no scene named \"" + *o.scene + "\""; return nullptr; }
  } else if (o.buildIndex) {
    def = SceneRegistry::find(*o.buildIndex);
    if (!def) { error = "no scene with build index " + std::to_string(*o.buildIndex); return nullptr; }
  } else {
    def = SceneRegistry::first();
  }
  // Runs after the scene lookup, so a bad scene returns without calling the hook.
  if (beforeLoad) beforeLoad(*e);
  if (def) e->loadSceneNow(def->name);
  return e;
}

int runHeadless(const Options& o, std::istream& in, std::ostream& out) {
  std::string error;
  std::unique_ptr<Engine> e;       // declared first: the automation must go before its engine
  std::unique_ptr<Automation> a;
  std::ofstream recordFile;
  std::unique_ptr<Recorder> rec;  // after the engine and automation: it unhooks from the engine first
  if (o.record) {
    recordFile.open(*o.record, std::ios::binary | std::ios::trunc);
    if (!recordFile) {
      out << Json{{"ok", false}, {"error", "cannot write replay " + *o.record}}.dump() << "\n";
      return 2;
    }
  }
  auto write = [&out](const Json& j) {
    // Bytes that are not valid UTF-8 are replaced, since dump would otherwise throw on them.
    out << j.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
    out.flush();
  };
  // Automation is wired before the first scene loads so its start-up events are streamed.
  e = makeEngine(o, error, [&](Engine& eng) {
    a = std::make_unique<Automation>(eng, write, o.dt);
    if (o.record) {
      rec = std::make_unique<Recorder>(eng, o, Recorder::Def{.stream = &recordFile});
      a->afterFrame = [&rec] { rec->frameDone(); };
    }
  });
  if (!e) {
    write(Json{{"ok", false}, {"error", error}});
    return 2;
  }
  write(Json{{"event", "ready"}, {"scene", e->activeSceneName()}, {"index", e->activeSceneIndex()},
             {"frame", e->time.frameCount}, {"time", e->time.time}});
  // The store reports its trouble while the engine is made, before anything listens.
  for (const std::string& text : e->prefs().openErrors())
    e->emit({{"event", "log"}, {"level", logLevelName(LogLevel::Error)}, {"text", text}});
  std::ifstream file;
  std::istream* src = &in;
  if (o.script) {
    file.open(*o.script);
    if (!file) {
      write(Json{{"ok", false}, {"error", "cannot read script " + *o.script}});
      return 2;
    }
    src = &file;
  }
  std::string line;
  while (Automation::readLine(*src, line)) {
    // Recorded before it runs, so the record carries the frame count at which the command was
    // issued.
    if (rec) rec->commandLine(line);
    if (!a->handleLine(line)) break;
  }
  if (rec) rec->finish();
  return 0;
}

}  // namespace velto
