// Drives an engine through the automation interface the way a script would, keeping every
// line it writes; a command that is not answered with "ok" fails the test.
#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/automation.h"
#include "engine/engine.h"

namespace velto::testing {

struct ScriptDriver {
  explicit ScriptDriver(Engine& e) : automation(e, [this](const Json& j) { out.push_back(j); }) {}
  Json ok(const Json& cmd) {
    Json r = automation.handle(cmd);
    EXPECT_TRUE(r.value("ok", false)) << cmd.dump() << " -> " << r.dump();
    return r;
  }
  std::vector<Json> out;
  Automation automation;
};

}  // namespace velto::testing
