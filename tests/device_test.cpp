// Simulated phone services: only web addresses reach the browser, which a window starts
// through the desktop's opener with the address as one argument; pulses become events.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/device.h"
#include "engine/engine.h"
#include "engine/log.h"

using namespace velto;

TEST(Device, OpensOnlyWebAddressesAndReportsPulses) {
  Engine e;
  e.log.toStderr = false;
  e.log.keep = true;
  std::vector<Json> events;
  e.addEventListener([&](const Json& j) { events.push_back(j); });
  struct Case { const char* url; bool accepted; };
  const Case cases[] = {
      {"https://example.org/app", true},
      {"HTTP://example.org", true},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"https://example.org/a b", false},   // a space could split an argument elsewhere
      {"https://example.org/\n--flag", false},
      {"", false},
  };
  for (const Case& c : cases) {
    events.clear();
    EXPECT_EQ(e.device.openUrl(c.url), c.accepted) << c.url;
    EXPECT_EQ(events.size(), c.accepted ? 1u : 0u) << c.url;
    if (c.accepted) {
      EXPECT_EQ(events[0]["url"], c.url);
    }
  }
  EXPECT_EQ(e.log.count("refused to open address \"javascript:alert(1)\": only http and https addresses are opened"), 1);
  events.clear();
  e.device.vibrate(50);
  e.device.vibrate(0);  // no pulse
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["event"], "haptic");
  EXPECT_EQ(events[0]["ms"], 50);
}

namespace {

/// PATH set to one directory for the life of the object.
struct PathOverride {
  std::string old;
  explicit PathOverride(const std::string& dir) {
    if (const char* p = std::getenv("PATH")) old = p;
    ::setenv("PATH", dir.c_str(), 1);
  }
  ~PathOverride() { ::setenv("PATH", old.c_str(), 1); }
};

}  // namespace

TEST(Device, TheWindowStartsTheDesktopOpenerWithTheAddressAsItsOneArgument) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("velto-opener-" + std::to_string(::getpid()));
  fs::create_directories(dir / "bin");
  fs::create_directories(dir / "empty");
  const fs::path out = dir / "args.txt";
  {
    // A stand-in opener: writes its argument count and arguments, one a line.
    std::ofstream f(dir / "bin" / Device::kDesktopOpener);
    f << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > " << (dir / "args.tmp").string() << " && /bin/mv "
      << (dir / "args.tmp").string() << " " << out.string() << "\n";
  }
  fs::permissions(dir / "bin" / Device::kDesktopOpener, fs::perms::owner_all);

  Engine e;
  e.log.toStderr = false;
  e.log.keep = true;
  std::vector<Json> events;
  e.addEventListener([&](const Json& j) { events.push_back(j); });
  e.device.launchBrowser = true;
  // Characters a shell would act on: a shell between the game and the opener would split,
  // substitute or chain here.
  const std::string url = "https://example.org/privacy?a=1&b=$(touch${IFS}pwned);c=`id`|d'\"#e";
  {
    PathOverride path((dir / "bin").string());
    ASSERT_TRUE(e.device.openUrl(url));
  }
  for (int i = 0; i < 1000 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(out);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), "1\n" + url + "\n") << "one argument, the address as it is";
  EXPECT_FALSE(fs::exists(dir / "pwned"));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["url"], url) << "the window reports the address too";

  // No opener anywhere on PATH: a clear line, and the address still counts as accepted.
  {
    PathOverride path((dir / "empty").string());
    EXPECT_TRUE(e.device.openUrl("https://example.org/privacy"));
  }
  EXPECT_EQ(e.log.count(std::string("no desktop opener \"") + Device::kDesktopOpener +
                        "\" on PATH: the address https://example.org/privacy was not opened"),
            1);
  // A refused address never reaches the opener.
  fs::remove(out);
  {
    PathOverride path((dir / "bin").string());
    EXPECT_FALSE(e.device.openUrl("file:///etc/passwd"));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(out));
  fs::remove_all(dir);
}
