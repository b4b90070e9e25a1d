// Simulated phone services: network reachability, memory size, haptics, screen sleep and
// the browser. Set from the command line, the automation interface and tests.
#pragma once
#include <functional>
#include <string>

namespace velto {

class Log;

enum class Reachability { None, Carrier, Local };
const char* reachabilityName(Reachability r);
bool parseReachability(const std::string& s, Reachability& out);

class Device {
 public:
  Reachability network = Reachability::Local;
  /// Device memory, MB.
  int memoryMb = 4096;
  bool screenNeverSleeps = false;
  /// Windowed runs really open the browser; headless runs only report the address.
  bool launchBrowser = false;

  /// A haptic pulse of `ms` milliseconds at the default amplitude.
  void vibrate(int ms);
  /// Opens an http(s) address in the browser, started without a shell. Anything else is
  /// refused with a log line. Returns whether the address was accepted.
  bool openUrl(const std::string& url);

  // Wiring (engine).
  Log* log = nullptr;
  std::function<void(int ms)> onHaptic;
  std::function<void(const std::string& url)> onUrl;
};

}  // namespace velto
