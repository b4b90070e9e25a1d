// The headless runner: no window, no sound device, driven by automation commands.
#pragma once
#include <functional>
#include <iosfwd>
#include <memory>

#include "app/options.h"
#include "engine/automation.h"
#include "engine/engine.h"

namespace velto {

/// Makes an engine from the options (device, ads and save settings hold from the first
/// frame) and loads the first scene. Returns nullptr with `error` set on a bad option.
std::unique_ptr<Engine> makeEngine(const Options& o, std::string& error,
                                   const std::function<void(Engine&)>& beforeLoad = {});

/// Reads commands from `in` until end of input or quit, answering on `out`.
int runHeadless(const Options& o, std::istream& in, std::ostream& out);

}  // namespace velto
