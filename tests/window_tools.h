// What the window tests share: finding the tools a run under Xvfb needs, asking the velto
// binary whether it has the windowed front-end, and reading the PPM pictures it writes.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace window_tools {

inline bool haveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

/// True when the velto binary was built with the window (the stub says so and exits 2);
/// `env` is the environment prefix of the window runs.
inline bool haveFrontend(const char* env) {
  std::string cmd = std::string(env) + VELTO_BINARY +
                    " --frames 1 --screenshot /nonexistent/x.png 2>&1 | grep -q 'no windowed front-end'";
  return std::system(cmd.c_str()) != 0;
}

struct Ppm {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  /// Pixel at engine coordinates (origin bottom-left).
  const uint8_t* at(float x, float y) const {
    int px = std::clamp(static_cast<int>(x), 0, w - 1), py = std::clamp(h - 1 - static_cast<int>(y), 0, h - 1);
    return &rgb[(static_cast<size_t>(py) * w + px) * 3];
  }
};

inline bool readPpm(const std::filesystem::path& p, Ppm& out) {
  std::ifstream f(p, std::ios::binary);
  std::string magic;
  int maxv = 0;
  if (!(f >> magic >> out.w >> out.h >> maxv) || magic != "P6" || maxv != 255) return false;
  f.get();
  out.rgb.resize(static_cast<size_t>(out.w) * out.h * 3);
  return static_cast<bool>(f.read(reinterpret_cast<char*>(out.rgb.data()), static_cast<std::streamsize>(out.rgb.size())));
}

}  // namespace window_tools
