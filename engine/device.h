// Simulated phone services: network reachability, memory size, haptics, screen sleep and
// the browser. Set from the command line, the automation interface and tests.
#pragma once
#include <functional>
#include <string>

#include "engine/reachability.h"

namespace velto {

class Log;

class Device {
 public:
  Reachability network = Reachability::Local;
  /// Device memory, MB.
  int memoryMb = 4096;
  bool screenNeverSleeps = false;
  /// Windowed runs really open the browser; headless runs only report the address.
  bool launchBrowser = false;
#if defined(__APPLE__)
  static constexpr const char* kDesktopOpener = "open";
#else
  static constexpr const char* kDesktopOpener = "xdg-open";
#endif
  /// The desktop's opener, looked up on PATH and started with the address as its one argument.
  std::string opener = kDesktopOpener;

  /// A haptic pulse of `ms` milliseconds at the default amplitude.
  void vibrate(int ms);
  /// Opens an http(s) address in the browser: reports it (`onUrl`) and, with `launchBrowser`,
  /// starts `opener` directly (no shell) with the address as its one argument; a missing
  /// opener is a warning line. Anything but a clean http(s) address is refused with a log
  /// line. Returns whether the address was accepted.
  bool openUrl(const std::string& url);

  // Wiring (engine).
  Log* log = nullptr;
  std::function<void(int ms)> onHaptic;
  std::function<void(const std::string& url)> onUrl;

 private:
  void startOpener(const std::string& url);
};

}  // namespace velto
