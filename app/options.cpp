/*
 * Turns the command line into an Options value and holds the help text. parseOptions walks the
 * arguments once, converting and range-checking each value as it meets it, and stops at the first
 * error with a message. Options not given keep the defaults set in the struct, and a repeated
 * option takes its last value. On failure the Options may already be partly filled, so callers
 * must not use it.
 */
#include "app/options.h"

#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/reachability.h"

namespace velto {

const char* usageText() {
  // The defaults and ranges named here are typed by hand; a change to Options or to the limits in
  // parseOptions has to be repeated in this text.
  return "usage: velto [OPTION]...\n"
         "Plays Velto in a window; with --headless, without one, driven by JSON commands\n"
         "(docs/automation.md).\n"
         "\n"
         "  --headless             no window and no sound; commands come from standard input or --script\n"
         "  --scene NAME           start in the scene called NAME (default: the first scene by build index)\n"
         "  --build-index N        start in the scene with build index N\n"
         "  --seed N               random seed, 0 or more (default 1); same seed and input, same run\n"
         "  --save PATH            saved progress file, a regular file or none yet (default ~/.local/share/velto/progress.db)\n"
         "  --dt SECONDS           fixed frame time of headless, scripted and --frames runs, in (0, 1] (default 1/60)\n"
         "  --width W, --height H  screen size in pixels, 16 to 16384 (default 540 x 960)\n"
         "  --network MODE         network reachability: none, carrier or local (default local)\n"
         "  --memory-mb N          device memory in MB (default 4096; 1024 or less shows no ads)\n"
         "  --ads JSON             rewarded-video behaviour, an object as the ads command takes it\n"
         "  --script FILE          run the automation commands in FILE (in the window too)\n"
         "  --screenshot FILE      write the last frame drawn to FILE (.png or .ppm) when the game ends\n"
         "  --frames N             play N frames of --dt as fast as they draw, report the frame rate, then exit;\n"
         "                         with --screenshot without showing the window\n"
         "  --record FILE          write the run as a replay: its start, every input and a state check each second\n"
         "  --replay FILE          play a replay back (window, or --headless) and report where it first differs\n"
         "  --version              print the version and exit\n"
         "  -h, --help             print this help and exit\n";
}

namespace {
bool toLong(const std::string& s, long long lo, long long hi, long long& out) {
  // strtoll reads an empty string as 0 without complaint, so it is turned away first.
  if (s.empty()) return false;
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  // The whole text must be a number: "12x" leaves end at the x and fails. The bounds are
  // inclusive, and out stays untouched on failure.
  if (*end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}
}  // namespace

bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& v) {
      // Takes the next argument as it stands, even one that starts with dashes, and moves i past
      // it so the loop does not read it as an option.
      if (i + 1 >= argc) { error = a + " needs a value"; return false; }
      v = argv[++i];
      return true;
    };
    std::string v;
    long long n = 0;
    if (a == "--headless") o.headless = true;
    else if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--version") o.version = true;
    else if (a == "--scene") { if (!value(v)) return false; o.scene = v; }
    else if (a == "--build-index") {
      // A missing value and a bad number share this message, which replaces the one set by
      // value().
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
      // An empty value parses as 0 and fails on d <= 0. The isfinite test is needed for NaN, which
      // would pass both comparisons.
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
      // With exceptions off, bad JSON comes back as a discarded value. Only the outer shape is
      // checked here; makeEngine applies the contents and reports what it cannot use.
      o.ads = nlohmann::json::parse(v, nullptr, false);
      if (o.ads.is_discarded() || !o.ads.is_object()) { error = "--ads needs a JSON object"; return false; }
    } else if (a == "--script") { if (!value(v)) return false; o.script = v; }
    else if (a == "--screenshot") { if (!value(v)) return false; o.screenshot = v; }
    else if (a == "--frames") {
      if (!value(v) || !toLong(v, 1, 10000000, n)) { error = "--frames needs a positive number"; return false; }
      o.frames = static_cast<int>(n);
    } else if (a == "--record") { if (!value(v)) return false; o.record = v; }
    else if (a == "--replay") { if (!value(v)) return false; o.replay = v; }
    else {
      error = "unknown option " + a;
      return false;
    }
  }
  // Tested after the loop because the two options can come in either order.
  if (o.record && o.replay) {
    error = "--record and --replay do not go together";
    return false;
  }
  return true;
}

}  // namespace velto
