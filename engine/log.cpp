/*
 * Stamps each message with the current frame and time and passes it on synchronously: first to
 * stderr, then to the sinks, last to the kept list.
 */
#include "engine/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velto {

const char* logLevelName(LogLevel l) {
  switch (l) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "debug";
}

void Log::write(LogLevel level, std::string_view text) {
  if (toStderr) {
    // The variable is read once, at the first write that has toStderr set, so later changes to it
    // have no effect.
    static const bool enabled = [] {
      const char* v = std::getenv("VELTO_LOG_STDERR");
      return !(v && std::strcmp(v, "0") == 0);
    }();
    if (enabled)
      std::fprintf(stderr, "[%llu %.3f] %s: %.*s\n", static_cast<unsigned long long>(frame), time, logLevelName(level),
                   static_cast<int>(text.size()), text.data());
  }
  // The entry (and its copy of the text) only when someone reads it: debug lines are
  // written from hot paths.
  if (sinks_.empty() && !keep) return;
  LogEntry e{level, std::string(text), frame, time};
  // Sinks must not add or remove sinks from inside the call, which would invalidate this loop.
  for (auto& [id, s] : sinks_) s(e);
  if (keep) entries.push_back(std::move(e));
}

int Log::addSink(Sink s) {
  sinks_.emplace_back(nextId_, std::move(s));
  return nextId_++;
}

void Log::removeSink(int id) {
  std::erase_if(sinks_, [id](auto& p) { return p.first == id; });
}

int Log::count(std::string_view text) const {
  int n = 0;
  for (auto& e : entries) n += e.text == text;
  return n;
}

}  // namespace velto
