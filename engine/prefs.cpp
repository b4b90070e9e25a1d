#include "engine/prefs.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "engine/log.h"

namespace velto {

namespace fs = std::filesystem;

namespace {
// Type codes stored beside each value; the typed getters return the default on a mismatch.
constexpr int kInt = 0, kFloat = 1, kString = 2;
}  // namespace

std::string Prefs::defaultPath() {
  fs::path base;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) base = x;
  else if (const char* h = std::getenv("HOME"); h && *h) base = fs::path(h) / ".local" / "share";
  else base = ".";
  return (base / "velto" / "progress.db").string();
}

Prefs::Prefs(std::string path, Log* log) : path_(std::move(path)), log_(log) {
  if (path_ != ":memory:") {
    std::error_code ec;
    fs::path p(path_);
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  }
  if (open()) return;
  close();
  if (path_ != ":memory:") {
    // Keep the damaged file for the player or a developer to recover, never delete it.
    char stamp[32];
    std::time_t t = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&t));
    std::string aside = path_ + ".damaged-" + stamp;
    std::error_code ec;
    fs::rename(path_, aside, ec);
    for (const char* suffix : {"-journal", "-wal", "-shm"}) fs::remove(path_ + suffix, ec);
    if (!ec) movedAside_ = aside;
    report("saved progress at " + path_ + " is damaged or unreadable; moved aside to " + aside +
           " and started a fresh store");
  }
  cache_.clear();
  if (!open()) {
    close();
    report("cannot open saved progress at " + path_ + "; progress is kept in memory for this run");
    path_ = ":memory:";
    open();
  }
}

Prefs::~Prefs() { close(); }

void Prefs::report(const std::string& what) {
  if (log_) log_->error(what);
}

bool Prefs::exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool Prefs::open() {
  if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    return false;
  sqlite3_busy_timeout(db_, 2000);
  // FULL sync: a coin change that returned has reached the disk.
  if (!exec("PRAGMA synchronous=FULL")) return false;
  sqlite3_stmt* check = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK) return false;
  bool ok = sqlite3_step(check) == SQLITE_ROW &&
            std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
  sqlite3_finalize(check);
  if (!ok) return false;
  if (!exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)"))
    return false;
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs", -1, &q, nullptr) != SQLITE_OK) return false;
  int rc;
  while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
    const unsigned char* k = sqlite3_column_text(q, 0);
    if (!k) continue;
    std::string key(reinterpret_cast<const char*>(k), static_cast<size_t>(sqlite3_column_bytes(q, 0)));
    switch (sqlite3_column_int(q, 1)) {
      case kInt: cache_[key] = sqlite3_column_int(q, 2); break;
      case kFloat: cache_[key] = static_cast<float>(sqlite3_column_double(q, 2)); break;
      default: {
        const unsigned char* v = sqlite3_column_text(q, 2);
        cache_[key] = v ? std::string(reinterpret_cast<const char*>(v), static_cast<size_t>(sqlite3_column_bytes(q, 2)))
                        : std::string();
      }
    }
  }
  sqlite3_finalize(q);
  if (rc != SQLITE_DONE) return false;
  if (sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)", -1, &upsert_,
                         nullptr) != SQLITE_OK)
    return false;
  if (sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &remove_, nullptr) != SQLITE_OK) return false;
  return true;
}

void Prefs::close() {
  if (upsert_) sqlite3_finalize(upsert_);
  if (remove_) sqlite3_finalize(remove_);
  upsert_ = remove_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

int Prefs::getInt(const std::string& key, int def) const {
  auto it = cache_.find(key);
  if (it == cache_.end()) return def;
  if (auto* v = std::get_if<int>(&it->second)) return *v;
  return def;
}

float Prefs::getFloat(const std::string& key, float def) const {
  auto it = cache_.find(key);
  if (it == cache_.end()) return def;
  if (auto* v = std::get_if<float>(&it->second)) return *v;
  return def;
}

std::string Prefs::getString(const std::string& key, const std::string& def) const {
  auto it = cache_.find(key);
  if (it == cache_.end()) return def;
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return def;
}

void Prefs::set(const std::string& key, Value v) {
  cache_[key] = v;
  if (upsert_) {
    sqlite3_reset(upsert_);
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (auto* i = std::get_if<int>(&v)) {
      sqlite3_bind_int(upsert_, 2, kInt);
      sqlite3_bind_int(upsert_, 3, *i);
    } else if (auto* f = std::get_if<float>(&v)) {
      sqlite3_bind_int(upsert_, 2, kFloat);
      sqlite3_bind_double(upsert_, 3, *f);
    } else {
      auto& s = std::get<std::string>(v);
      sqlite3_bind_int(upsert_, 2, kString);
      sqlite3_bind_text(upsert_, 3, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    if (sqlite3_step(upsert_) != SQLITE_DONE) report("could not save \"" + key + "\": " + sqlite3_errmsg(db_));
    sqlite3_reset(upsert_);
  }
  if (listener_) listener_(&key, &cache_[key]);
}

void Prefs::deleteKey(const std::string& key) {
  cache_.erase(key);
  if (remove_) {
    sqlite3_reset(remove_);
    sqlite3_bind_text(remove_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(remove_) != SQLITE_DONE) report("could not delete \"" + key + "\": " + sqlite3_errmsg(db_));
    sqlite3_reset(remove_);
  }
  if (listener_) listener_(&key, nullptr);
}

void Prefs::deleteAll() {
  cache_.clear();
  if (db_ && !exec("DELETE FROM prefs")) report(std::string("could not clear saved progress: ") + sqlite3_errmsg(db_));
  if (listener_) listener_(nullptr, nullptr);
}

}  // namespace velto
