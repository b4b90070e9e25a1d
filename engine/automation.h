// The automation interface: one JSON command in, exactly one JSON response out, plus the
// engine's events as they happen. Tests, bots and benchmarks drive the game through it.
// The protocol is written down in docs/automation.md.
#pragma once
#include <functional>
#include <string>

#include "engine/registry.h"

namespace velto {

class Engine;
namespace ads { struct SdkConfig; }

/// Applies the `ads` command's settings (fill, error, latency, watch, show_error,
/// never_answer) to an SDK configuration; throws std::runtime_error on a bad value.
void applyAdsJson(const Json& j, ads::SdkConfig& c);

class Automation {
 public:
  using Output = std::function<void(const Json&)>;
  /// Events of `engine` are written to `out` from now on.
  Automation(Engine& engine, Output out, double dt = 1.0 / 60.0);
  ~Automation();
  Automation(const Automation&) = delete;
  Automation& operator=(const Automation&) = delete;

  /// Handles one line of input. Returns false once a `quit` was handled.
  bool handleLine(const std::string& line);
  /// Handles one parsed command; returns its response (without writing it).
  Json handle(const Json& cmd);

  /// Steps one frame of the runner's dt (also used by `step` and `wait`).
  void stepFrame();
  double dt() const { return dt_; }

  /// Optional: takes a screenshot to a path (the windowed front-end provides it).
  std::function<std::string(const std::string& path)> screenshot;
  /// Optional: runs once per frame after the engine's frame (the front-end draws here).
  std::function<void()> afterFrame;

  /// The inspector's view of one object.
  static Json inspect(const GameObject& o);

 private:
  Engine& engine_;
  Output out_;
  double dt_;
  int listener_ = 0, sink_ = 0;
};

}  // namespace velto
