#include "engine/prefs.h"

#include <sqlite3.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/log.h"

namespace velto {

namespace fs = std::filesystem;

namespace {
// Type codes stored beside each value; the typed getters return the default on a mismatch.
constexpr int kInt = 0, kFloat = 1, kString = 2;
constexpr const char* kInMemory = "progress is kept in memory for this run";

// SQLite reads a name that starts with "file:" as a URI (Debian builds it so), whatever the
// open flags say. A relative name gets "./" in front, so a path is only ever a path.
std::string fileName(const std::string& path) { return fs::path(path).is_relative() ? "./" + path : path; }

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// SQLite's message, with the system's reason when there is one ("unable to open database
// file" alone does not say that the directory refused a journal).
std::string errorText(sqlite3* db) {
  if (!db) return "out of memory";
  std::string s = sqlite3_errmsg(db);
  if (int e = sqlite3_system_errno(db)) s += std::string(": ") + std::strerror(e);
  return s;
}
}  // namespace

// Folds the write-ahead log back into the file on a thread and connection of its own: the
// syncs a checkpoint needs (log, then file) never hold up a frame. The game's connection
// tells it how long the log has grown after each commit. After a checkpoint that folded in
// everything, it also makes the first write of the log's next round itself (an empty change),
// since that write syncs the log's header; it only tries when the game is not writing, and
// never waits for it. The game's commits then only append to the log.
class Prefs::Checkpointer {
 public:
  /// Log frames (pages) after which a checkpoint runs.
  static constexpr int kFrames = 1000;

  explicit Checkpointer(std::string file) : file_(std::move(file)), thread_([this] { run(); }) {}
  ~Checkpointer() {
    {
      std::lock_guard<std::mutex> l(m_);
      stop_ = true;
    }
    cv_.notify_one();
    thread_.join();
  }
  /// The game's commit left `frames` in the log.
  void committed(int frames) {
    if (frames < kFrames) return;
    {
      std::lock_guard<std::mutex> l(m_);
      if (due_) return;
      due_ = true;
    }
    cv_.notify_one();
  }

 private:
  void run() {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      return;  // the game's connection then checkpoints nothing: the log only grows
    }
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
      cv_.wait(l, [this] { return due_ || stop_; });
      if (stop_) break;
      due_ = false;
      l.unlock();
      int frames = 0, folded = 0;
      if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &folded) == SQLITE_OK &&
          frames > 0 && folded == frames) {
        // No wait for the lock: when the game is writing, it starts the round itself.
        sqlite3_busy_timeout(db, 0);
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
          sqlite3_exec(db,
                       "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (x'01', 2, NULL);"
                       "DELETE FROM prefs WHERE key = x'01'; COMMIT",
                       nullptr, nullptr, nullptr);
          if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
      }
      l.lock();
    }
    l.unlock();
    sqlite3_close(db);
  }

  std::string file_;
  std::mutex m_;
  std::condition_variable cv_;
  bool due_ = false, stop_ = false;
  std::thread thread_;  // last: starts once the rest is built
};

std::string Prefs::defaultPath() {
  fs::path base;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) base = x;
  else if (const char* h = std::getenv("HOME"); h && *h) base = fs::path(h) / ".local" / "share";
  else base = ".";
  return (base / "velto" / "progress.db").string();
}

std::optional<std::string> Prefs::unusablePath(const std::string& path) {
  if (path.empty()) return "the saved progress path is empty";
  std::error_code ec;
  const char* what = nullptr;
  switch (fs::status(path, ec).type()) {
    case fs::file_type::directory: what = "a directory"; break;
    case fs::file_type::fifo: what = "a FIFO (named pipe)"; break;
    case fs::file_type::character:
    case fs::file_type::block: what = "a device"; break;
    case fs::file_type::socket: what = "a socket"; break;
    case fs::file_type::unknown: what = "not a file"; break;
    default: return std::nullopt;  // a regular file, nothing there yet, or an error the open reports
  }
  return quoted(path) + " is " + what + ", not a regular file";
}

Prefs::Prefs(std::string path, Log* log) : path_(std::move(path)), log_(log) {
  if (path_ == ":memory:") return;  // in memory by design: nothing is lost that was asked to last
  persistent_ = true;
  if (auto why = unusablePath(path_)) {
    writable_ = false;
    reportOpen("saved progress: " + *why + "; it is left untouched and " + kInMemory);
    return;
  }
  {
    std::error_code ec;
    fs::path p(path_);
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  }
  std::string why;
  OpenResult r = open(why);
  if (r == OpenResult::Damaged) {
    close();
    cache_.clear();
    std::string moveWhy;
    if (!moveAside(moveWhy)) {
      writable_ = false;
      reportOpen("saved progress at " + path_ + " is damaged (" + why + ") but cannot be renamed (" + moveWhy +
                 "); it is left as it is and " + kInMemory);
      return;
    }
    reportOpen("saved progress at " + path_ + " is damaged (" + why + "); moved aside to " + *movedAside_ +
               " and started a fresh store");
    r = open(why);
  }
  if (r != OpenResult::Ok) {
    close();
    cache_.clear();
    writable_ = false;
    reportOpen("cannot open saved progress at " + path_ + " (" + why + "); " + kInMemory);
    return;
  }
  if (!writable_)
    reportOpen("saved progress at " + path_ + " cannot be written (" + why +
               "); changes this run are kept in memory only and are lost when the game ends");
}

Prefs::~Prefs() { close(); }

void Prefs::reportOpen(const std::string& what) {
  openErrors_.push_back(what);
  if (log_) log_->error(what);
}

bool Prefs::failed(const std::string& what) {
  lastError_ = what;
  if (log_) log_->error(what);
  return false;
}

bool Prefs::exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

Prefs::OpenResult Prefs::open(std::string& why) {
  writable_ = true;
  // What SQLite says of the file: only "not a database" and "malformed" mean damage; any
  // other failure (permissions, locks, I/O) leaves the file alone.
  auto fail = [&] {
    why = errorText(db_);
    int rc = db_ ? sqlite3_extended_errcode(db_) & 0xff : SQLITE_NOMEM;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT ? OpenResult::Damaged : OpenResult::Failed;
  };
  // No SQLITE_OPEN_URI, and fileName() keeps a relative "file:" name from reading as one.
  if (sqlite3_open_v2(fileName(path_).c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
    return fail();
  sqlite3_busy_timeout(db_, 2000);
  // Until the write-ahead log is on (a store that can be written), every commit is synced.
  if (!exec("PRAGMA synchronous=FULL")) return fail();
  sqlite3_stmt* check = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK) return fail();
  OpenResult checked = OpenResult::Ok;
  if (sqlite3_step(check) != SQLITE_ROW) {
    checked = fail();
  } else if (auto* t = sqlite3_column_text(check, 0); !t || std::string(reinterpret_cast<const char*>(t)) != "ok") {
    why = std::string("integrity check: ") + (t ? reinterpret_cast<const char*>(t) : "no answer");
    checked = OpenResult::Damaged;
  }
  sqlite3_finalize(check);
  if (checked != OpenResult::Ok) return checked;
  if (!exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)")) {
    // A sound file without our table that refuses the write: read as empty, write nothing.
    why = errorText(db_);
    writable_ = false;
    return OpenResult::Ok;
  }
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs", -1, &q, nullptr) != SQLITE_OK) return fail();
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
  if (rc != SQLITE_DONE) return fail();
  if (sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)", -1, &upsert_,
                         nullptr) != SQLITE_OK)
    return fail();
  if (sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &remove_, nullptr) != SQLITE_OK) return fail();
  if (!probeWrite(why)) writable_ = false;
  else writeAheadLog(why);
  return OpenResult::Ok;
}

// Write-ahead log with normal sync: a commit is appended to the log and handed to the system
// without waiting for the disk, so it survives a killed process and costs a frame nothing;
// only a power cut can lose the last commits, never the file. Where the log cannot be kept
// (a file system without shared memory), the store stays on its synced rollback journal.
bool Prefs::writeAheadLog(std::string& why) {
  sqlite3_stmt* q = nullptr;
  bool wal = false;
  if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
    if (auto* t = sqlite3_column_text(q, 0)) wal = std::strcmp(reinterpret_cast<const char*>(t), "wal") == 0;
  sqlite3_finalize(q);
  if (!wal) {
    why = "no write-ahead log: " + errorText(db_);
    if (log_) log_->warning("saved progress at " + path_ + " keeps a synced journal (" + why + ")");
    return false;
  }
  wal_ = true;
  if (!exec("PRAGMA synchronous=NORMAL")) return false;
  // Checkpoints move to their own thread: the game's commits never run one.
  checkpointer_ = std::make_unique<Checkpointer>(fileName(path_));
  sqlite3_wal_hook(
      db_,
      [](void* c, sqlite3*, const char*, int frames) {
        static_cast<Checkpointer*>(c)->committed(frames);
        return SQLITE_OK;
      },
      checkpointer_.get());
  return true;
}

bool Prefs::probeWrite(std::string& why) {
  if (sqlite3_db_readonly(db_, "main") == 1) {
    why = "the file is write-protected";
    return false;
  }
  // A read-only directory only shows when the first page is written (the journal cannot be
  // created): write one row inside a transaction and roll it back.
  if (!exec("BEGIN IMMEDIATE")) {
    why = errorText(db_);
    return false;
  }
  static const std::string kProbe = "\x01velto write probe";
  sqlite3_bind_text(upsert_, 1, kProbe.data(), static_cast<int>(kProbe.size()), SQLITE_STATIC);
  sqlite3_bind_int(upsert_, 2, kString);
  sqlite3_bind_null(upsert_, 3);
  bool ok = sqlite3_step(upsert_) == SQLITE_DONE;
  if (!ok) why = errorText(db_);
  sqlite3_reset(upsert_);
  sqlite3_clear_bindings(upsert_);
  exec("ROLLBACK");
  return ok;
}

bool Prefs::moveAside(std::string& why) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::status(path_, ec))) {
    why = "it is not a regular file";
    return false;
  }
  char stamp[32];
  std::time_t t = std::time(nullptr);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&t));
  // Keep the damaged file for the player or a developer to recover: never delete it, and
  // never let a second damage in the same second replace the first copy.
  std::string aside = path_ + ".damaged-" + stamp;
  for (int n = 2; fs::exists(fs::symlink_status(aside, ec)); ++n)
    aside = path_ + ".damaged-" + stamp + "-" + std::to_string(n);
  fs::rename(path_, aside, ec);
  if (ec) {
    why = ec.message();
    return false;
  }
  // A journal belongs to the file it was written for: it moves with it.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    std::error_code ignored;
    if (fs::is_regular_file(fs::symlink_status(path_ + suffix, ignored)))
      fs::rename(path_ + suffix, aside + suffix, ignored);
  }
  movedAside_ = aside;
  return true;
}

void Prefs::close() {
  if (db_ && checkpointer_) sqlite3_wal_hook(db_, nullptr, nullptr);
  checkpointer_.reset();
  // At rest the file goes back to a plain rollback journal (the log folded in, its side files
  // gone), so it can still be read where it cannot be written: a read-only copy or directory.
  if (db_ && wal_ && sqlite3_get_autocommit(db_)) exec("PRAGMA journal_mode=DELETE");
  wal_ = false;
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

bool Prefs::set(const std::string& key, Value v) {
  Value& held = cache_[key] = std::move(v);
  if (persistent_) {
    if (!upsert_) return failed("could not save " + quoted(key) + ": saved progress at " + path_ +
                                " cannot be written; the value is kept in memory for this run");
    if (!readyToWrite()) return false;
    sqlite3_reset(upsert_);
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (auto* i = std::get_if<int>(&held)) {
      sqlite3_bind_int(upsert_, 2, kInt);
      sqlite3_bind_int(upsert_, 3, *i);
    } else if (auto* f = std::get_if<float>(&held)) {
      sqlite3_bind_int(upsert_, 2, kFloat);
      sqlite3_bind_double(upsert_, 3, *f);
    } else {
      auto& s = std::get<std::string>(held);
      sqlite3_bind_int(upsert_, 2, kString);
      sqlite3_bind_text(upsert_, 3, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    bool ok = sqlite3_step(upsert_) == SQLITE_DONE;
    std::string why = ok ? "" : errorText(db_);
    sqlite3_reset(upsert_);
    if (!ok) {
      batchFailed_ = inBatch();
      return failed("could not save " + quoted(key) + " (" + why + "); the value is kept in memory for this run");
    }
  }
  if (inBatch()) announce(&key);
  else if (listener_) listener_(&key, &held);
  return true;
}

bool Prefs::deleteKey(const std::string& key) {
  cache_.erase(key);
  if (persistent_) {
    if (!remove_) return failed("could not delete " + quoted(key) + ": saved progress at " + path_ +
                                " cannot be written; the key is gone for this run only");
    if (!readyToWrite()) return false;
    sqlite3_reset(remove_);
    sqlite3_bind_text(remove_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    bool ok = sqlite3_step(remove_) == SQLITE_DONE;
    std::string why = ok ? "" : errorText(db_);
    sqlite3_reset(remove_);
    if (!ok) {
      batchFailed_ = inBatch();
      return failed("could not delete " + quoted(key) + " (" + why + "); the key is gone for this run only");
    }
  }
  announce(&key);
  return true;
}

bool Prefs::deleteAll() {
  cache_.clear();
  if (persistent_) {
    if (!remove_) return failed("could not clear saved progress: saved progress at " + path_ +
                                " cannot be written; it is cleared for this run only");
    if (!readyToWrite()) return false;
    if (!exec("DELETE FROM prefs")) {
      batchFailed_ = inBatch();
      return failed("could not clear saved progress (" + errorText(db_) + "); it is cleared for this run only");
    }
  }
  announce(nullptr);
  return true;
}

void Prefs::announce(const std::string* key) {
  if (!inBatch()) {
    if (listener_) listener_(key, nullptr);
    return;
  }
  if (pendingCount_ == pending_.size()) pending_.emplace_back();
  Pending& p = pending_[pendingCount_++];
  p.wholeStore = key == nullptr;
  if (key) p.key = *key;  // assigned into a kept string: no allocation once it has grown
}

void Prefs::beginBatch() { ++batchDepth_; }

bool Prefs::readyToWrite() {
  if (!inBatch()) return true;
  if (batchFailed_) return false;  // the batch rolls back as a whole: its later writes stay in memory
  if (batchOpen_) return true;
  if (!exec("BEGIN IMMEDIATE")) {
    batchFailed_ = true;
    failed("could not begin saving a batch of changes (" + errorText(db_) + "); they are kept in memory for this run");
    return false;
  }
  batchOpen_ = true;
  return true;
}

void Prefs::endBatch() {
  if (batchDepth_ == 0 || --batchDepth_ > 0) return;
  bool saved = !batchFailed_;
  if (batchOpen_ && saved && !exec("COMMIT")) {
    saved = false;
    failed("could not save a batch of " + std::to_string(pendingCount_) + " changes (" + errorText(db_) +
           "); they are kept in memory for this run");
  }
  // A failed statement may already have ended the transaction; whatever is left of it goes.
  if (batchOpen_ && !saved && !sqlite3_get_autocommit(db_)) exec("ROLLBACK");
  batchOpen_ = batchFailed_ = false;
  const size_t n = pendingCount_;
  pendingCount_ = 0;
  if (!saved || !listener_) return;
  for (size_t i = 0; i < n; ++i) {
    const Pending& p = pending_[i];
    if (p.wholeStore) {
      listener_(nullptr, nullptr);
      continue;
    }
    auto it = cache_.find(p.key);
    listener_(&p.key, it == cache_.end() ? nullptr : &it->second);
  }
}

}  // namespace velto
