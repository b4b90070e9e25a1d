/*
 * Turns phone requests into call-backs and log lines on a desktop. A haptic pulse only reaches
 * onHaptic. An address must first pass the checks in openUrl; it is then reported through onUrl
 * and, when launchBrowser is set, handed to startOpener, which finds the program on PATH and
 * spawns it. A failed launch is logged but does not change openUrl's answer.
 */
#include "engine/device.h"

#include <spawn.h>
#include <sys/wait.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>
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

// Matching is exact and case-sensitive; on failure `out` keeps its old value.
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

namespace {

/// The first executable `name` on PATH (or `name` itself when it holds a slash), or "".
std::string findOnPath(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? name : std::string{};
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "";
  while (true) {
    // With PATH "/usr/bin::/bin" the rounds try /usr/bin, the working directory and /bin. An unset
    // PATH counts as one empty entry.
    const size_t end = dirs.find(':');
    const std::string_view dir = dirs.substr(0, end);
    std::string candidate(dir.empty() ? std::string_view(".") : dir);  // an empty entry is the working directory
    candidate += '/';
    candidate += name;
    struct stat st {};
    // A directory can pass the X_OK test too, so the regular-file check is needed.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (end == std::string_view::npos) return {};
    dirs.remove_prefix(end + 1);
  }
}

}  // namespace

void Device::startOpener(const std::string& url) {
  const std::string program = findOnPath(opener);
  if (program.empty()) {
    if (log) log->warning("no desktop opener \"" + opener + "\" on PATH: the address " + url + " was not opened");
    return;
  }
  // argv goes to the program as it is: no shell ever sees the address.
  std::string arg0 = opener;
  std::string address = url;
  // posix_spawn takes pointers to writable characters, hence the local copies of both strings.
  char* argv[] = {arg0.data(), address.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns the error number itself, so the message is built from `err`, not errno.
  if (const int err = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ); err != 0) {
    if (log) log->warning("could not start " + program + " for " + url + ": " + std::strerror(err));
    return;
  }
  // Reap the opener when it exits so that no zombie is left behind.
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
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
  if (launchBrowser) startOpener(url);
  return true;
}

}  // namespace velto
