#include "engine/device.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <thread>

#include "engine/log.h"

extern char** environ;

namespace velto {

const char* reachabilityName(Reachability r) {
  switch (r) {
    case Reachability::None: return "none";
    case Reachability::Carrier: return "carrier";
    case Reachability::Local: return "local";
  }
  return "local";
}

bool parseReachability(const std::string& s, Reachability& out) {
  if (s == "none") out = Reachability::None;
  else if (s == "carrier") out = Reachability::Carrier;
  else if (s == "local") out = Reachability::Local;
  else return false;
  return true;
}

void Device::vibrate(int ms) {
  if (ms <= 0) return;
  if (onHaptic) onHaptic(ms);
}

bool Device::openUrl(const std::string& url) {
  auto lower = url.substr(0, 8);
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  bool scheme = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
  bool clean = true;
  for (unsigned char c : url) if (c < 0x21 || c == 0x7f) clean = false;
  if (!scheme || !clean) {
    if (log) log->warning("refused to open address \"" + url + "\": only http and https addresses are opened");
    return false;
  }
  if (onUrl) onUrl(url);
  if (launchBrowser) {
    // argv is passed as is: no shell ever sees the address.
    pid_t pid;
    std::string prog = "xdg-open";
    char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
      if (log) log->warning("could not start the browser for " + url);
    } else {
      // Reap the opener when it exits so that no zombie is left behind.
      std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    }
  }
  return true;
}

}  // namespace velto
