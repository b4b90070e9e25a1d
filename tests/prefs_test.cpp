// The saved progress store: typed reads with defaults, durability across reopen, damaged
// files moved aside, keys that look like SQL kept as data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/log.h"
#include "engine/prefs.h"

using namespace velto;
namespace fs = std::filesystem;

namespace {
struct TempDir {
  fs::path dir;
  TempDir() {
    dir = fs::temp_directory_path() / ("velto-prefs-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~TempDir() { fs::remove_all(dir); }
  std::string file() const { return (dir / "progress.db").string(); }
};
}  // namespace

TEST(Prefs, TypedReadsDefaultsAndDurability) {
  TempDir t;
  {
    Prefs p(t.file());
    EXPECT_EQ(p.getInt("MoneyAmount"), 0);  // no default: 0
    EXPECT_EQ(p.getInt("maxSliderValue", 10), 10);
    p.setInt("MoneyAmount", 150);
    p.setFloat("1SpeedVal", 2.5f);
    p.setString("Sound", "");
    p.setString("Robert'); DROP TABLE prefs;--", "x");
    // A read of a key stored with another type returns the default.
    EXPECT_EQ(p.getFloat("MoneyAmount", -1), -1);
    EXPECT_EQ(p.getString("MoneyAmount", "d"), "d");
    EXPECT_EQ(p.getInt("1SpeedVal", 3), 3);
  }
  {
    Prefs p(t.file());  // every write was committed at once
    EXPECT_EQ(p.getInt("MoneyAmount"), 150);
    EXPECT_FLOAT_EQ(p.getFloat("1SpeedVal"), 2.5f);
    EXPECT_TRUE(p.hasKey("Sound"));
    EXPECT_EQ(p.getString("Robert'); DROP TABLE prefs;--"), "x");
    p.deleteKey("Sound");
    EXPECT_FALSE(p.hasKey("Sound"));
    p.deleteAll();
  }
  Prefs p(t.file());
  EXPECT_TRUE(p.all().empty());
}

TEST(Prefs, DamagedFileIsMovedAsideAndAFreshStoreStarts) {
  TempDir t;
  {
    std::ofstream f(t.file(), std::ios::binary);
    f << "this is not a database, just some bytes the disk mangled" << std::string(4096, '\x7f');
  }
  Log log;
  log.toStderr = false;
  log.keep = true;
  Prefs p(t.file(), &log);
  ASSERT_TRUE(p.movedAside().has_value());
  EXPECT_TRUE(fs::exists(*p.movedAside()));  // kept for recovery, not deleted
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(log.entries[0].level, LogLevel::Error);
  EXPECT_NE(log.entries[0].text.find("moved aside"), std::string::npos);
  p.setInt("Level", 2);
  Prefs again(t.file(), &log);
  EXPECT_EQ(again.getInt("Level"), 2);
  EXPECT_FALSE(again.movedAside().has_value());
}
