// Levelled log stamped with frame and time. Sinks: stderr, the automation event stream and
// an in-memory list for tests. Everything the game reports goes through here.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

enum class LogLevel { Debug, Warning, Error };
const char* logLevelName(LogLevel l);

struct LogEntry {
  LogLevel level;
  std::string text;
  uint64_t frame;
  double time;
};

class Log {
 public:
  using Sink = std::function<void(const LogEntry&)>;
  void debug(std::string_view text) { write(LogLevel::Debug, text); }
  void warning(std::string_view text) { write(LogLevel::Warning, text); }
  void error(std::string_view text) { write(LogLevel::Error, text); }
  void write(LogLevel level, std::string_view text);

  /// Adds a sink; returns its id for removeSink.
  int addSink(Sink s);
  void removeSink(int id);
  /// Echo to stderr (on by default, off when VELTO_LOG_STDERR=0).
  bool toStderr = true;
  /// Keep entries in `entries` (tests).
  bool keep = false;
  std::vector<LogEntry> entries;
  /// Count of kept entries whose text equals `text` exactly.
  int count(std::string_view text) const;
  bool contains(std::string_view text) const { return count(text) > 0; }

  // Set by the engine each frame.
  uint64_t frame = 0;
  double time = 0;

 private:
  std::vector<std::pair<int, Sink>> sinks_;
  int nextId_ = 1;
};

}  // namespace velto
