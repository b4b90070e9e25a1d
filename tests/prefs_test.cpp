// The saved progress store: typed reads with defaults, durability across reopen, damaged
// files moved aside (and only those), writes the disk refused never passed off as saved,
// keys that look like SQL kept as data and file names that look like URIs kept as names.
//
// Read-only fixtures: chmod does not stop root, so as root a read-only file or directory
// is made immutable (the ext4 flag chattr +i sets); otherwise its write bits are cleared.
// Each fixture is checked to refuse an ordinary write first, and the test is skipped where
// it cannot be made to.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/automation.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "tests/odd_files.h"

using namespace velto;
namespace fs = std::filesystem;
using test_paths::setImmutable;

namespace {

/// Makes `p` refuse writes, as root too; false when this machine cannot.
bool makeReadOnly(const fs::path& p) {
  bool dir = fs::is_directory(p);
  if (::geteuid() == 0) {
    if (!setImmutable(p, true)) return false;
  } else {
    fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  // Prove it: an ordinary write must fail.
  if (dir) {
    fs::path probe = p / "probe";
    int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) { ::close(fd); fs::remove(probe); return false; }
  } else {
    int fd = ::open(p.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0) { ::close(fd); return false; }
  }
  return true;
}

void makeWritable(const fs::path& p) {
  if (::geteuid() == 0) setImmutable(p, false);
  std::error_code ec;
  fs::permissions(p, fs::perms::owner_write, fs::perm_options::add, ec);
}

struct TempDir {
  fs::path dir;
  TempDir() {
    dir = fs::temp_directory_path() / ("velto-prefs-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    clear();
    fs::create_directories(dir);
  }
  ~TempDir() { clear(); }
  void clear() {
    std::error_code ec;
    if (!fs::exists(dir, ec)) return;
    makeWritable(dir);
    for (auto& f : fs::recursive_directory_iterator(dir, ec)) makeWritable(f.path());
    fs::remove_all(dir, ec);
  }
  std::string file() const { return (dir / "progress.db").string(); }
  std::set<std::string> entries() const {
    std::set<std::string> s;
    for (auto& f : fs::directory_iterator(dir)) s.insert(f.path().filename().string());
    return s;
  }
};

struct QuietLog : Log {
  QuietLog() { toStderr = false; keep = true; }
  int errors() const {
    int n = 0;
    for (auto& e : entries) n += e.level == LogLevel::Error;
    return n;
  }
  std::string last() const { return entries.empty() ? "" : entries.back().text; }
};

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

const std::string kGarbage = "this is not a database, just some bytes the disk mangled" + std::string(4096, '\x7f');

void writeGarbage(const std::string& path) { std::ofstream(path, std::ios::binary) << kGarbage; }

std::string contents(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(Prefs, TypedReadsDefaultsAndDurability) {
  TempDir t;
  {
    Prefs p(t.file());
    EXPECT_EQ(p.getInt("MoneyAmount"), 0);  // no default: 0
    EXPECT_EQ(p.getInt("maxSliderValue", 10), 10);
    EXPECT_TRUE(p.setInt("MoneyAmount", 150));
    EXPECT_TRUE(p.setFloat("1SpeedVal", 2.5f));
    EXPECT_TRUE(p.setString("Sound", ""));
    EXPECT_TRUE(p.setString("Robert'); DROP TABLE prefs;--", "x"));
    // A read of a key stored with another type returns the default.
    EXPECT_EQ(p.getFloat("MoneyAmount", -1), -1);
    EXPECT_EQ(p.getString("MoneyAmount", "d"), "d");
    EXPECT_EQ(p.getInt("1SpeedVal", 3), 3);
    EXPECT_TRUE(p.writable());
    EXPECT_TRUE(p.openErrors().empty());
  }
  {
    Prefs p(t.file());  // every write was committed at once
    EXPECT_EQ(p.getInt("MoneyAmount"), 150);
    EXPECT_FLOAT_EQ(p.getFloat("1SpeedVal"), 2.5f);
    EXPECT_TRUE(p.hasKey("Sound"));
    EXPECT_EQ(p.getString("Robert'); DROP TABLE prefs;--"), "x");
    EXPECT_TRUE(p.deleteKey("Sound"));
    EXPECT_FALSE(p.hasKey("Sound"));
    EXPECT_TRUE(p.deleteAll());
  }
  {
    Prefs p(t.file());
    EXPECT_TRUE(p.all().empty());
  }
  // Closed, the store is one file: the write probe leaves nothing, the log is folded in.
  EXPECT_EQ(t.entries(), std::set<std::string>{"progress.db"});
}

TEST(Prefs, AFileNameThatLooksLikeAnSqliteUriIsAFileName) {
  TempDir t;
  fs::path cwd = fs::current_path();
  fs::current_path(t.dir);
  const std::string name = "file:progress.db?mode=memory";
  {
    Prefs p(name);
    EXPECT_TRUE(p.setInt("Level", 4));
  }
  Prefs again(name);
  EXPECT_EQ(again.getInt("Level"), 4);
  fs::current_path(cwd);
  EXPECT_TRUE(fs::is_regular_file(t.dir / name));
}

TEST(Prefs, ADamagedFileIsMovedAsideOnlyWhenTheMoveSucceeds) {
  struct Case {
    const char* name;
    bool readOnlyDir;
  };
  for (const Case c : {Case{"writable directory", false}, Case{"read-only directory", true}}) {
    SCOPED_TRACE(c.name);
    TempDir t;
    writeGarbage(t.file());
    if (c.readOnlyDir && !makeReadOnly(t.dir)) GTEST_SKIP() << "cannot make a read-only directory here";
    QuietLog log;
    Prefs p(t.file(), &log);
    ASSERT_EQ(log.errors(), 1);
    ASSERT_EQ(p.openErrors().size(), 1u);
    const std::string& said = p.openErrors()[0];
    EXPECT_EQ(said, log.entries[0].text);
    if (!c.readOnlyDir) {
      ASSERT_TRUE(p.movedAside().has_value());
      EXPECT_TRUE(fs::exists(*p.movedAside()));  // kept for recovery, not deleted
      EXPECT_TRUE(has(said, "moved aside"));
      EXPECT_TRUE(p.setInt("Level", 2));
      Prefs again(t.file(), &log);
      EXPECT_EQ(again.getInt("Level"), 2);
      EXPECT_FALSE(again.movedAside().has_value());
    } else {
      EXPECT_FALSE(p.movedAside().has_value());
      EXPECT_FALSE(has(said, "moved aside")) << said;
      EXPECT_TRUE(has(said, "left as it is")) << said;
      EXPECT_TRUE(has(said, "kept in memory for this run")) << said;
      EXPECT_FALSE(p.writable());
      EXPECT_EQ(t.entries(), std::set<std::string>{"progress.db"});
      EXPECT_EQ(contents(t.file()), kGarbage);  // untouched
    }
  }
}

TEST(Prefs, WhatIsNotARegularFileIsNeverOpenedMovedOrReplaced) {
  for (const test_paths::OddFile& c : test_paths::kOddFiles) {
    SCOPED_TRACE(c.name);
    TempDir t;
    std::string path = t.file();
    ASSERT_NO_FATAL_FAILURE(test_paths::makeOddFile(path, c.type));
    ASSERT_TRUE(Prefs::unusablePath(path).has_value());
    const auto before = t.entries();
    QuietLog log;
    Prefs p(path, &log);
    EXPECT_EQ(fs::status(path).type(), c.type);
    EXPECT_EQ(t.entries(), before);  // nothing moved aside, no journal, no database beside it
    EXPECT_FALSE(p.movedAside().has_value());
    ASSERT_EQ(log.errors(), 1);
    EXPECT_TRUE(has(log.last(), "not a regular file")) << log.last();
    EXPECT_TRUE(has(log.last(), "kept in memory for this run")) << log.last();
    EXPECT_FALSE(p.setInt("MoneyAmount", 5));  // held for the run, not reported as saved
    EXPECT_EQ(p.getInt("MoneyAmount"), 5);
  }
  EXPECT_FALSE(Prefs::unusablePath("/nonexistent-dir/progress.db").has_value());  // created when needed
}

TEST(Prefs, AStoreThatRefusesWritesSaysSoOnceAndEveryWriteFails) {
  struct Case {
    const char* name;
    bool existing;   // a store with MoneyAmount = 5 is there
    bool roFile, roDir;
  };
  const Case cases[] = {{"read-only file", true, true, false},
                        {"read-only directory", true, false, true},
                        {"no file yet in a read-only directory", false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir t;
    if (c.existing) {
      Prefs seed(t.file());
      ASSERT_TRUE(seed.setInt("MoneyAmount", 5));
    }
    if (c.roFile && !makeReadOnly(t.file())) GTEST_SKIP() << "cannot make a read-only file here";
    if (c.roDir && !makeReadOnly(t.dir)) GTEST_SKIP() << "cannot make a read-only directory here";
    const int saved = c.existing ? 5 : 0;
    QuietLog log;
    int announced = 0;
    {
      Prefs p(t.file(), &log);
      p.setListener([&](const std::string*, const Prefs::Value*) { ++announced; });
      EXPECT_EQ(p.getInt("MoneyAmount"), saved);  // what the file holds is still read
      EXPECT_FALSE(p.writable());
      ASSERT_EQ(log.errors(), 1);  // reported once, at start
      EXPECT_EQ(p.openErrors().size(), 1u);
      EXPECT_TRUE(has(log.last(), c.existing ? "cannot be written" : "kept in memory for this run")) << log.last();

      EXPECT_FALSE(p.setInt("MoneyAmount", 9));
      EXPECT_EQ(p.getInt("MoneyAmount"), 9);  // the game goes on with it
      EXPECT_EQ(log.errors(), 2);
      EXPECT_TRUE(has(log.last(), "could not save \"MoneyAmount\"")) << log.last();
      EXPECT_EQ(log.last(), p.lastError());
      EXPECT_FALSE(p.setString("Sound", ""));
      EXPECT_FALSE(p.deleteKey("MoneyAmount"));
      EXPECT_FALSE(p.deleteAll());
      EXPECT_EQ(log.errors(), 5);
      EXPECT_EQ(announced, 0);  // nothing announced as saved
    }
    makeWritable(t.dir);
    makeWritable(t.file());
    Prefs after(t.file());
    EXPECT_EQ(after.getInt("MoneyAmount", 0), saved);
    EXPECT_FALSE(after.hasKey("Sound"));
  }
}

TEST(Prefs, AutomationAnswersAnErrorForAWriteTheStoreRefused) {
  TempDir t;
  { Prefs seed(t.file()); ASSERT_TRUE(seed.setInt("MoneyAmount", 5)); }
  if (!makeReadOnly(t.file())) GTEST_SKIP() << "cannot make a read-only file here";
  EngineConfig cfg;
  cfg.savePath = t.file();
  Engine e(cfg);
  e.log.toStderr = false;
  std::vector<Json> out;
  Automation a(e, [&](const Json& j) { out.push_back(j); });
  for (const char* line : {R"({"cmd":"pref_set","key":"MoneyAmount","int":9})",
                           R"({"cmd":"pref_set","key":"1SpeedVal","float":2.5})",
                           R"({"cmd":"pref_delete","key":"MoneyAmount"})"}) {
    SCOPED_TRACE(line);
    out.clear();
    a.handleLine(line);
    ASSERT_FALSE(out.empty());
    const Json& answer = out.back();
    EXPECT_EQ(answer["ok"], false);
    EXPECT_TRUE(has(answer.value("error", ""), "could not")) << answer.dump();
    bool errorLogged = false;
    for (const Json& ev : out) {
      EXPECT_NE(ev.value("event", ""), "pref") << ev.dump();
      errorLogged |= ev.value("event", "") == "log" && ev.value("level", "") == "error";
    }
    EXPECT_TRUE(errorLogged);
  }
  EXPECT_EQ(e.prefs().getFloat("1SpeedVal"), 2.5f);  // held in memory for the run
}

// A batch is one commit: nothing of it is in the file before it ends, all of it after; a
// batch inside another joins it; listeners hear of the writes only once they are saved.
TEST(Prefs, ABatchIsSavedWholeWhenItEnds) {
  TempDir t;
  Prefs p(t.file());
  std::vector<std::string> heard;
  p.setListener([&](const std::string* k, const Prefs::Value*) { heard.push_back(k ? *k : "*"); });
  ASSERT_TRUE(p.setInt("MoneyAmount", 100));
  heard.clear();
  {
    Prefs::Batch purchase(p);
    EXPECT_TRUE(p.inBatch());
    EXPECT_TRUE(p.setInt("MoneyAmount", 95));
    {
      Prefs::Batch inner(p);
      EXPECT_TRUE(p.setInt("1PurchaseAmount", 0));
    }
    EXPECT_TRUE(p.setString("1Unlocked", "True"));
    EXPECT_TRUE(p.deleteKey("Sound"));
    EXPECT_EQ(p.getInt("MoneyAmount"), 95) << "reads see the batch at once";
    EXPECT_TRUE(heard.empty()) << "nothing announced before the commit";
    Prefs other(t.file());  // what another reader of the file (a restart) would find now
    EXPECT_EQ(other.getInt("MoneyAmount"), 100);
    EXPECT_FALSE(other.hasKey("1PurchaseAmount"));
    EXPECT_FALSE(other.hasKey("1Unlocked"));
  }
  EXPECT_FALSE(p.inBatch());
  EXPECT_EQ(heard, (std::vector<std::string>{"MoneyAmount", "1PurchaseAmount", "1Unlocked", "Sound"}));
  Prefs other(t.file());
  EXPECT_EQ(other.getInt("MoneyAmount"), 95);
  EXPECT_EQ(other.getInt("1PurchaseAmount", 50), 0);
  EXPECT_EQ(other.getString("1Unlocked"), "True");
}

// A batch on a store that refuses writes: every write says so, none is announced, and the
// values hold in memory for the run as single writes do.
TEST(Prefs, ABatchTheFileRefusesIsNeverAnnounced) {
  TempDir t;
  { Prefs seed(t.file()); ASSERT_TRUE(seed.setInt("MoneyAmount", 5)); }
  if (!makeReadOnly(t.file())) GTEST_SKIP() << "cannot make a read-only file here";
  QuietLog log;
  Prefs p(t.file(), &log);
  int announced = 0;
  p.setListener([&](const std::string*, const Prefs::Value*) { ++announced; });
  {
    Prefs::Batch purchase(p);
    EXPECT_FALSE(p.setInt("MoneyAmount", 0));
    EXPECT_FALSE(p.setString("1", "Purchased"));
  }
  EXPECT_EQ(announced, 0);
  EXPECT_EQ(p.getInt("MoneyAmount"), 0);
  EXPECT_TRUE(p.hasKey("1"));
}
