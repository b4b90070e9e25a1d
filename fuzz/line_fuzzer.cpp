// Feeds arbitrary bytes, line by line, to the automation interface of a live hexa scene.
// Any crash, sanitizer report, uncaught exception or answer that is not one valid JSON
// object is a finding.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/automation.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene.h"

using namespace velto;

namespace {

struct Rig {
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Automation> automation;
  int inputs = 0;

  void rebuild() {
    automation.reset();
    engine.reset();
    engine = std::make_unique<Engine>(EngineConfig{});
    engine->log.toStderr = false;
    automation = std::make_unique<Automation>(*engine, [](const Json& j) {
      // Strict dump: an answer or event that is not valid UTF-8 throws and is reported.
      std::string s = j.dump();
      if (s.empty() || s.front() != '{') std::abort();
    });
    // Fuzzed step and wait commands stay short; the cap itself is tested by the suite.
    automation->maxCommandSeconds = 2;
    const SceneDef* def = SceneRegistry::find("Hexa_Game");
    engine->loadSceneNow(def ? def->name : SceneRegistry::first()->name);
  }
};

// Never destroyed: at exit the engine would outlive the handle table it unregisters from.
Rig& rig() {
  static Rig* r = new Rig;
  return *r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Rig& r = rig();
  // A fresh scene now and then keeps the state an input meets from drifting for ever.
  if (!r.engine || r.inputs++ % 2000 == 0) r.rebuild();
  std::string all(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    r.automation->handleLine(all.substr(start, end - start));
    start = end + 1;
  }
  return 0;
}
