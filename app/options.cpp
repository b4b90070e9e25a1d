#include "app/options.h"

#include <cmath>
#include <cstdlib>

namespace velto {

const char* usageText() {
  return "usage: velto [--headless] [--scene NAME | --build-index N] [--seed N] [--save PATH]\n"
         "             [--dt SECONDS] [--width W --height H] [--network none|carrier|local]\n"
         "             [--memory-mb N] [--ads JSON] [--script FILE]\n"
         "             [--screenshot FILE.png --frames N]\n";
}

namespace {
bool toLong(const std::string& s, long long lo, long long hi, long long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (*end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}
}  // namespace

bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= argc) { error = a + " needs a value"; return false; }
      v = argv[++i];
      return true;
    };
    std::string v;
    long long n = 0;
    if (a == "--headless") o.headless = true;
    else if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--scene") { if (!value(v)) return false; o.scene = v; }
    else if (a == "--build-index") {
      if (!value(v) || !toLong(v, 0, 1000, n)) { error = "--build-index needs a number"; return false; }
      o.buildIndex = static_cast<int>(n);
    } else if (a == "--seed") {
      if (!value(v) || !toLong(v, 0, INT64_MAX, n)) { error = "--seed needs a non-negative number"; return false; }
      o.seed = static_cast<uint64_t>(n);
    } else if (a == "--save") { if (!value(v)) return false; o.savePath = v; }
    else if (a == "--dt") {
      if (!value(v)) return false;
      char* end = nullptr;
      double d = std::strtod(v.c_str(), &end);
      if (*end != '\0' || !std::isfinite(d) || d <= 0 || d > 1) { error = "--dt must be in (0, 1] seconds"; return false; }
      o.dt = d;
    } else if (a == "--width" || a == "--height") {
      if (!value(v) || !toLong(v, 16, 16384, n)) { error = a + " must be 16 to 16384 pixels"; return false; }
      (a == "--width" ? o.width : o.height) = static_cast<int>(n);
    } else if (a == "--network") {
      if (!value(v) || !parseReachability(v, o.network)) { error = "--network must be none, carrier or local"; return false; }
    } else if (a == "--memory-mb") {
      if (!value(v) || !toLong(v, 0, 10000000, n)) { error = "--memory-mb needs a number"; return false; }
      o.memoryMb = static_cast<int>(n);
    } else if (a == "--ads") {
      if (!value(v)) return false;
      o.ads = nlohmann::json::parse(v, nullptr, false);
      if (o.ads.is_discarded() || !o.ads.is_object()) { error = "--ads needs a JSON object"; return false; }
    } else if (a == "--script") { if (!value(v)) return false; o.script = v; }
    else if (a == "--screenshot") { if (!value(v)) return false; o.screenshot = v; }
    else if (a == "--frames") {
      if (!value(v) || !toLong(v, 1, 10000000, n)) { error = "--frames needs a positive number"; return false; }
      o.frames = static_cast<int>(n);
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  return true;
}

}  // namespace velto
