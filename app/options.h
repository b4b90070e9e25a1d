// Command-line options of the velto executable.
#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/device.h"

namespace velto {

/// The program's version, as `velto --version` prints it.
inline constexpr const char* kVersion = "0.1.0";

struct Options {
  bool headless = false;
  std::optional<std::string> scene;
  std::optional<int> buildIndex;
  uint64_t seed = 1;
  std::optional<std::string> savePath;
  double dt = 1.0 / 60.0;
  int width = 540, height = 960;
  Reachability network = Reachability::Local;
  int memoryMb = 4096;
  nlohmann::json ads = nlohmann::json::object();
  std::optional<std::string> script;
  std::optional<std::string> screenshot;
  int frames = 0;
  /// Writes the run as a replay file (docs/automation.md, "Replays").
  std::optional<std::string> record;
  /// Plays a replay file back and checks it; the other run options come from the file.
  std::optional<std::string> replay;
  bool help = false;
  bool version = false;
};

/// Parses argv; on error returns false with a message in `error`.
bool parseOptions(int argc, char** argv, Options& out, std::string& error);
/// The `--help` text: the synopsis, then every option with its meaning in one line.
const char* usageText();

}  // namespace velto
