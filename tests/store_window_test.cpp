// The store in the window under Xvfb: a real mouse drag on the floating joystick walks the
// avatar (the follow camera carries the floor across the screen), and the pictures of the
// store's start, mid-loop and opened area made by --screenshot (with --script) hold the
// store: its warm floor, many colours, no one-colour frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/window_tools.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kWindowEnv = "LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy ";
constexpr const char* kStore = "'Velto-Store-Game Play'";

using namespace window_tools;

bool haveFrontend() { return window_tools::haveFrontend(kWindowEnv); }

/// Share of pixels of the middle band (clear of the interface) that differ clearly.
double changedShare(const Ppm& a, const Ppm& b) {
  if (a.w != b.w || a.h != b.h) return 1;
  size_t changed = 0, total = 0;
  for (int y = a.h / 3; y < a.h * 3 / 4; ++y)
    for (int x = 0; x < a.w; ++x) {
      const size_t i = (static_cast<size_t>(y) * a.w + x) * 3;
      const int d = std::abs(a.rgb[i] - b.rgb[i]) + std::abs(a.rgb[i + 1] - b.rgb[i + 1]) + std::abs(a.rgb[i + 2] - b.rgb[i + 2]);
      changed += d > 30;
      ++total;
    }
  return static_cast<double>(changed) / static_cast<double>(total);
}

struct Content {
  size_t colours = 0;       // distinct colours, 4 bits a channel
  double commonest = 0;     // share of the commonest of them
  double warmFloor = 0;     // share of light warm pixels (the shop's tiles)
  double green = 0;         // share of clearly green pixels (PLAY, the notes)
};

Content content(const Ppm& img) {
  std::map<int, size_t> bins;
  size_t warm = 0, green = 0;
  const size_t n = static_cast<size_t>(img.w) * img.h;
  for (size_t i = 0; i < n; ++i) {
    const int r = img.rgb[i * 3], g = img.rgb[i * 3 + 1], b = img.rgb[i * 3 + 2];
    ++bins[(r >> 4) << 8 | (g >> 4) << 4 | (b >> 4)];
    warm += r > 150 && r > b + 25 && g > b;
    green += g > r + 40 && g > b + 30;
  }
  Content c;
  c.colours = bins.size();
  for (auto& [k, v] : bins) c.commonest = std::max(c.commonest, static_cast<double>(v) / n);
  c.warmFloor = static_cast<double>(warm) / n;
  c.green = static_cast<double>(green) / n;
  return c;
}

}  // namespace

TEST(StoreWindow, ADragOnTheJoystickWalksTheAvatar) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "timed against real X events; runs in the plain build";
#endif
  if (!haveTool("xvfb-run") || !haveTool("xdotool")) GTEST_SKIP() << "needs xvfb-run and xdotool";
  if (!haveFrontend()) GTEST_SKIP() << "velto was built without the windowed front-end";
  fs::path dir = fs::temp_directory_path() / ("velto-store-window-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path shot = dir / "shot.ppm", before = dir / "before.ppm", script = dir / "walk.sh";
  // PLAY sits 90 px above the card's foot (card centred, 520 high): y 610 from the top. F12
  // writes the picture before the walk; closing the window writes the one after it.
  std::ofstream(script) << "set -e\n"
                        << "VELTO_LOG_STDERR=0 " << VELTO_BINARY << " --scene " << kStore << " --save :memory: --screenshot "
                        << shot << " &\npid=$!\n"
                        << "win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Velto$' | head -1)\n"
                        << "sleep 2\n"
                        << "xdotool mousemove --window $win 270 610 mousedown 1; sleep 0.2; xdotool mouseup 1\n"
                        << "sleep 1\nxdotool key --window $win F12\nsleep 0.5\ncp " << shot << " " << before << "\n"
                        << "xdotool mousemove --window $win 270 700 mousedown 1; sleep 0.1\n"
                        << "for y in 690 670 650 630 610 600; do xdotool mousemove --window $win 270 $y; sleep 0.05; done\n"
                        << "sleep 1.5; xdotool mouseup 1\nsleep 0.5\n"
                        << "kill -TERM $pid\nwait $pid\n";
  std::string cmd = std::string(kWindowEnv) + "xvfb-run -a -s '-screen 0 1280x1024x24' bash " + script.string() +
                    " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "the windowed run failed";
  Ppm a, b;
  ASSERT_TRUE(readPpm(before, a)) << "no picture before the walk";
  ASSERT_TRUE(readPpm(shot, b)) << "no picture after the walk";
  // The camera follows the avatar: the floor's tiles moved under the middle of the screen.
  EXPECT_GT(changedShare(a, b), 0.2) << "the scene did not move: the drag walked nobody";
  fs::remove_all(dir);
}

TEST(StoreWindow, PicturesOfTheStoreHoldItsContent) {
  if (!haveTool("xvfb-run")) GTEST_SKIP() << "needs xvfb-run";
  if (!haveFrontend()) GTEST_SKIP() << "velto was built without the windowed front-end";
  fs::path dir = fs::temp_directory_path() / ("velto-store-shots-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string scripts = std::string(VELTO_SOURCE_DIR) + "/tests/scripts/";
  // The start panel dims the store behind its card and green PLAY button.
  struct Case { const char* name; std::string args; size_t minColours; double minWarm, minGreen; };
  const Case cases[] = {{"start", "--frames 30", 60, 0, 0.01},
                        {"midloop", "--frames 2 --script " + scripts + "store_midloop.jsonl", 150, 0.3, 0.002},
                        {"area", "--frames 2 --script " + scripts + "store_area.jsonl", 150, 0.3, 0}};
  for (const Case& c : cases) {
    fs::path out = dir / (std::string(c.name) + ".ppm");
    std::string cmd = std::string(kWindowEnv) + "VELTO_LOG_STDERR=0 xvfb-run -a -s '-screen 0 1280x1024x24' " +
                      VELTO_BINARY + " --scene " + kStore + " --save :memory: " + c.args + " --screenshot " +
                      out.string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << c.name;
    Ppm img;
    ASSERT_TRUE(readPpm(out, img)) << c.name;
    EXPECT_EQ(img.w, 540) << c.name;
    EXPECT_EQ(img.h, 960) << c.name;
    const Content k = content(img);
    EXPECT_GT(k.colours, c.minColours) << c.name << ": too few colours for the store";
    EXPECT_LT(k.commonest, 0.5) << c.name << ": one colour fills the frame";
    EXPECT_GE(k.warmFloor, c.minWarm) << c.name << ": the shop's floor is not in view";
    EXPECT_GE(k.green, c.minGreen) << c.name << ": no PLAY button or notes";
    if (const char* keep = std::getenv("VELTO_STORE_SHOTS")) fs::copy_file(out, fs::path(keep) / out.filename(), fs::copy_options::overwrite_existing);
  }
  fs::remove_all(dir);
}

// What the shelves, tables and the bin take is written on them: at each label's point in the
// picture stand light letters with their dark outline.
TEST(StoreWindow, ShelvesTablesAndTheBinCarryReadableLabels) {
  if (!haveTool("xvfb-run")) GTEST_SKIP() << "needs xvfb-run";
  if (!haveFrontend()) GTEST_SKIP() << "velto was built without the windowed front-end";
  fs::path dir = fs::temp_directory_path() / ("velto-store-labels-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string scripts = std::string(VELTO_SOURCE_DIR) + "/tests/scripts/";
  struct Case {
    const char* script;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {"store_carry.jsonl", {"Shelves/Shelf Shoe/Label", "Shelves/Shelf TShirt/Label", "Production/ProductionPoint Shoe/Label"}},
      {"store_midloop.jsonl", {"TrashBin/Label"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    fs::path script = dir / "labels.jsonl", shot = dir / "labels.ppm", answers = dir / "answers.txt";
    {
      std::ifstream in(scripts + c.script);
      std::ofstream out(script);
      out << in.rdbuf();
      for (const std::string& l : c.labels) out << R"({"cmd":"screen_point","path":")" << l << "\"}\n";
    }
    std::string cmd = std::string(kWindowEnv) + "VELTO_LOG_STDERR=0 xvfb-run -a -s '-screen 0 1280x1024x24' " +
                      VELTO_BINARY + " --scene " + kStore + " --save :memory: --frames 1 --script " + script.string() +
                      " --screenshot " + shot.string() + " 2>/dev/null | grep '\"z\"' > " + answers.string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    Ppm img;
    ASSERT_TRUE(readPpm(shot, img));
    std::ifstream in(answers);
    std::string line;
    size_t i = 0;
    for (; std::getline(in, line) && i < c.labels.size(); ++i) {
      SCOPED_TRACE(c.labels[i]);
      auto number = [&](const char* key) {
        const size_t at = line.find(std::string("\"") + key + "\":");
        return at == std::string::npos ? -1.0f : std::stof(line.substr(at + 4));
      };
      const float x = number("x"), y = number("y");
      ASSERT_GT(x, 40);
      ASSERT_LT(x, img.w - 40);
      int light = 0, dark = 0;
      for (float dy = -10; dy <= 10; ++dy)
        for (float dx = -40; dx <= 40; ++dx) {
          const uint8_t* p = img.at(x + dx, y + dy);
          light += p[0] > 235 && p[1] > 235 && p[2] > 235;
          dark += p[0] < 70 && p[1] < 70 && p[2] < 80;
        }
      EXPECT_GT(light, 40) << "letters";
      EXPECT_GT(dark, 40) << "their outline";
    }
    EXPECT_EQ(i, c.labels.size()) << "every label answered";
  }
  fs::remove_all(dir);
}
