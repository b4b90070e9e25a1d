// The saved progress store: typed values under string keys in an SQLite file.
// Every write is committed at once. Keys and values are always bound as statement
// parameters, never spliced into SQL.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace velto {

class Log;

class Prefs {
 public:
  using Value = std::variant<int, float, std::string>;
  /// Called after every change: key and new value; nullopt value = deleted; empty key and
  /// nullopt = everything deleted.
  using Listener = std::function<void(const std::string* key, const Value* value)>;

  /// Opens (or creates) the store at `path`; ":memory:" keeps it in memory. A damaged or
  /// unreadable file is moved aside as "<path>.damaged-<timestamp>" and a fresh store
  /// starts; the loss is logged as an error.
  explicit Prefs(std::string path = ":memory:", Log* log = nullptr);
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  int getInt(const std::string& key, int def = 0) const;
  float getFloat(const std::string& key, float def = 0) const;
  std::string getString(const std::string& key, const std::string& def = "") const;
  void setInt(const std::string& key, int v) { set(key, v); }
  void setFloat(const std::string& key, float v) { set(key, v); }
  void setString(const std::string& key, const std::string& v) { set(key, v); }
  bool hasKey(const std::string& key) const { return cache_.count(key) != 0; }
  void deleteKey(const std::string& key);
  void deleteAll();

  const std::map<std::string, Value>& all() const { return cache_; }
  const std::string& path() const { return path_; }
  /// Where a damaged file was moved, if that happened at open.
  const std::optional<std::string>& movedAside() const { return movedAside_; }
  void setListener(Listener l) { listener_ = std::move(l); }

  /// Default file: $XDG_DATA_HOME/velto/progress.db (or ~/.local/share/velto/progress.db).
  static std::string defaultPath();

 private:
  void set(const std::string& key, Value v);
  bool open();
  void close();
  bool exec(const char* sql);
  void report(const std::string& what);

  std::string path_;
  Log* log_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* remove_ = nullptr;
  std::map<std::string, Value> cache_;
  std::optional<std::string> movedAside_;
  Listener listener_;
};

}  // namespace velto
