// Runs the app from its first scene on a save file that lasts across "launches" (one engine
// each), keeping every event; a small vocabulary for the shell's tests.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/ads_sdk.h"
#include "engine/consent_sdk.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "tests/script_driver.h"

namespace velto::testing {

class ShellRun : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  std::unique_ptr<ScriptDriver> d;  // declared after e: goes first
  std::unique_ptr<Engine> e;

  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("velto-shell-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    d.reset();
    e.reset();
    std::filesystem::remove_all(dir);
  }

  /// A new launch of the app on the same save, at `scene` (the first scene by default).
  void launch(const std::string& scene = "Splash", consent::SdkConfig consent = {}, ads::SdkConfig ads = {}) {
    d.reset();
    e.reset();
    EngineConfig c;
    c.savePath = (dir / "progress.db").string();
    e = std::make_unique<Engine>(c);
    e->log.toStderr = false;
    e->log.keep = true;
    e->consentSdk().setConfig(consent);
    e->adsSdk().setConfig(ads);
    d = std::make_unique<ScriptDriver>(*e);
    ASSERT_TRUE(e->loadSceneNow(scene));
  }
  void step(int frames = 1) { d->ok({{"cmd", "step"}, {"frames", frames}}); }
  void wait(double seconds) { d->ok({{"cmd", "wait"}, {"seconds", seconds}}); }
  void click(const std::string& path) { d->ok({{"cmd", "click"}, {"path", path}}); }
  Json cmd(Json c) { return d->ok(std::move(c)); }
  bool shown(const std::string& path) const {
    GameObject* o = e->findPath(path);
    return o && o->activeInHierarchy();
  }
  const std::string& scene() const { return e->activeSceneName(); }

  /// Events of one kind since the start of this launch, optionally with one field's value.
  int events(const std::string& kind, const char* field = nullptr, const std::string& value = "") const {
    int n = 0;
    for (const Json& j : d->out)
      if (j.value("event", "") == kind && (!field || j.value(field, "") == value)) ++n;
    return n;
  }
  /// Time of the first scene event naming `name` in this launch (-1 when none).
  double sceneTime(const std::string& name) const {
    for (const Json& j : d->out)
      if (j.value("event", "") == "scene" && j.value("name", "") == name) return j.value("time", -1.0);
    return -1;
  }
  /// Times of the sound events `name` in this launch.
  std::vector<double> soundTimes(const std::string& name) const {
    std::vector<double> out;
    for (const Json& j : d->out)
      if (j.value("event", "") == "sound" && j.value("name", "") == name) out.push_back(j.value("time", -1.0));
    return out;
  }
  int errors(const std::string& text) const {
    int n = 0;
    for (const LogEntry& l : e->log.entries) n += l.level == LogLevel::Error && l.text == text;
    return n;
  }
};

}  // namespace velto::testing
