// The saved progress store: typed values under string keys in an SQLite file.
// Every write is committed at once, alone or with the other writes of its batch (a purchase
// and the coins it cost go together or not at all). The file is written ahead (WAL) with
// normal sync: a commit has reached the system when the call returns, so a killed process
// loses nothing; only a power cut can lose the last moments, and no commit waits on the disk.
// Keys and values are always bound as statement parameters, never spliced into SQL, and the
// file name is never read as an SQLite URI.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace velto {

class Log;

class Prefs {
 public:
  using Value = std::variant<int, float, std::string>;
  /// Called after every change that reached the store: key and new value; nullopt value =
  /// deleted; empty key and nullopt = everything deleted. A write the store refused is not
  /// announced (it is logged as an error instead).
  using Listener = std::function<void(const std::string* key, const Value* value)>;

  /// Opens (or creates) the store at `path`; ":memory:" keeps it in memory by design.
  /// - A path that exists but is not a regular file (directory, FIFO, device, socket) is
  ///   never opened, moved or replaced: the store runs in memory for this run.
  /// - A regular file that is not a sound database is moved aside as
  ///   "<path>.damaged-<timestamp>" and a fresh store starts; if it cannot be moved, the
  ///   store runs in memory for this run.
  /// - A file that opens but refuses writes (write-protected, immutable, read-only
  ///   directory) is read as it is; every write then fails and is kept in memory only.
  /// Each of these is logged once as an error and kept in openErrors().
  explicit Prefs(std::string path = ":memory:", Log* log = nullptr);
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  /// Why `path` cannot hold the store without harm (empty, or an existing entry that is not
  /// a regular file, followed through symbolic links); nullopt when it can. Touches nothing.
  static std::optional<std::string> unusablePath(const std::string& path);
  /// Default file: $XDG_DATA_HOME/velto/progress.db (or ~/.local/share/velto/progress.db).
  static std::string defaultPath();

  // --- Reads (from memory; an absent key or one of another type gives `def`) --------------
  /// The integer under `key`, or `def`.
  int getInt(const std::string& key, int def = 0) const;
  /// The float under `key`, or `def`.
  float getFloat(const std::string& key, float def = 0) const;
  /// The string under `key`, or `def`.
  std::string getString(const std::string& key, const std::string& def = "") const;
  /// True when `key` holds a value of any type.
  bool hasKey(const std::string& key) const { return cache_.count(key) != 0; }
  /// Every key and value, in key order.
  const std::map<std::string, Value>& all() const { return cache_; }

  // --- Writes: the value always holds in memory at once. True when the store saved it;
  //     false when it did not (logged as an error, reason in lastError()). ---------------
  /// Stores a 32-bit integer under `key`.
  bool setInt(const std::string& key, int v) { return set(key, v); }
  /// Stores a float under `key`.
  bool setFloat(const std::string& key, float v) { return set(key, v); }
  /// Stores a string under `key`.
  bool setString(const std::string& key, const std::string& v) { return set(key, v); }
  /// Removes `key` (absent already: nothing changes, still true).
  bool deleteKey(const std::string& key);
  /// Removes every key.
  bool deleteAll();
  /// Called after each saved change (not after a refused one).
  void setListener(Listener l) { listener_ = std::move(l); }

  // --- Batches: several writes saved together, or none of them -------------------------
  /// While a Batch lives, the writes made through its store are one transaction, committed
  /// when the outermost batch ends: a process killed before then leaves none of them in the
  /// file, one killed after leaves all. Reads see each write at once; listeners hear of them
  /// at the commit. A batch inside another joins it. A commit the file refuses rolls the
  /// whole batch back on disk (logged as an error; the values hold in memory for the run).
  class Batch {
   public:
    explicit Batch(Prefs& prefs) : prefs_(prefs) { prefs_.beginBatch(); }
    ~Batch() { prefs_.endBatch(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Prefs& prefs_;
  };
  /// True while a batch is open.
  bool inBatch() const { return batchDepth_ > 0; }

  /// The path the store was asked to use.
  const std::string& path() const { return path_; }
  /// False when writes do not reach a file although one was asked for (the store runs in
  /// memory, or the file refused a test write at open).
  bool writable() const { return writable_; }
  /// Where a damaged file was moved, if that happened at open.
  const std::optional<std::string>& movedAside() const { return movedAside_; }
  /// The errors reported while opening, in order (for listeners attached later).
  const std::vector<std::string>& openErrors() const { return openErrors_; }
  /// The reason of the last failed write; empty when none failed.
  const std::string& lastError() const { return lastError_; }

 private:
  class Checkpointer;
  enum class OpenResult { Ok, Damaged, Failed };
  bool set(const std::string& key, Value v);
  void beginBatch();
  void endBatch();
  /// Before a write statement: opens the batch's transaction on its first write; false when
  /// the batch has already failed (its later writes stay in memory only).
  bool readyToWrite();
  /// After a write that reached memory: announced now, or at the batch's commit.
  void announce(const std::string* key);
  bool writeAheadLog(std::string& why);
  OpenResult open(std::string& why);
  bool moveAside(std::string& why);
  bool probeWrite(std::string& why);
  void close();
  bool exec(const char* sql);
  bool failed(const std::string& what);
  void reportOpen(const std::string& what);

  std::string path_;
  Log* log_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* remove_ = nullptr;
  std::map<std::string, Value> cache_;
  bool persistent_ = false;  // a file was asked for
  bool wal_ = false;         // the write-ahead log is on
  std::unique_ptr<Checkpointer> checkpointer_;  // folds the log into the file, off the frame
  bool writable_ = true;
  std::optional<std::string> movedAside_;
  std::vector<std::string> openErrors_;
  std::string lastError_;
  Listener listener_;
  // The open batch: depth, whether its transaction has begun, whether a write of it failed,
  // and the keys written (announced at commit; entries reused so a purchase allocates
  // nothing once the first ones have run). A `wholeStore` entry stands for deleteAll.
  struct Pending {
    std::string key;
    bool wholeStore = false;
  };
  int batchDepth_ = 0;
  bool batchOpen_ = false;
  bool batchFailed_ = false;
  std::vector<Pending> pending_;
  size_t pendingCount_ = 0;
};

}  // namespace velto
