// The windowed front-end under Xvfb: the game is played with real X mouse events (xdotool),
// and the screenshot it writes on close is checked pixel by pixel. A headless replica of the
// same scene gives the screen positions (buttons, stacks, cells) and proves the drag path.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/rendering.h"
#include "engine/widgets.h"
#include "tests/window_tools.h"

namespace fs = std::filesystem;
using namespace velto;

// Windowed runs use Mesa's software renderer. Under the sanitizers their leak check is off:
// the GL driver and D-Bus keep memory for the life of the process (some of it in modules
// unloaded before the check), which is not ours to free; the headless tests check ours.
constexpr const char* kWindowEnv = "LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0 ";

namespace {

constexpr int kW = 540, kH = 960;

using namespace window_tools;

bool haveFrontend() { return window_tools::haveFrontend(kWindowEnv); }

int saturation(const uint8_t* p) { return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}); }
int distance(const uint8_t* p, Color c) {
  return std::abs(p[0] - static_cast<int>(c.r * 255)) + std::abs(p[1] - static_cast<int>(c.g * 255)) +
         std::abs(p[2] - static_cast<int>(c.b * 255));
}

Vec2 rectCenter(Engine& e, const char* path) {
  GameObject* o = e.findPath(path);
  if (!o || !o->get<RectTransform>()) return {-1, -1};
  Vec4 r = o->get<RectTransform>()->screenRect(e.screenSize);
  return {r.x + r.z / 2, r.y + r.w / 2};
}

void step(Engine& e, int frames) { for (int i = 0; i < frames; ++i) e.frame(1.0 / 60); }

/// What the windowed run will do, worked out on a headless copy of the scene.
struct Plan {
  Vec2 play;                 // PLAY button
  Vec2 from, to;             // drag path of the first offered stack
  std::string cellName;      // where it lands
  Vec3 cellPos;
  std::vector<Vec3> freeCells;
  Vec4 levelRect;            // "Level 1" label
  Color levelColor;
  Mat4 viewProj;
};

std::unique_ptr<Engine> startScene(Vec2& play) {
  EngineConfig cfg;
  cfg.seed = 1;
  cfg.screen = {kW, kH};
  auto e = std::make_unique<Engine>(cfg);
  e->log.toStderr = false;
  if (!e->loadSceneNow("Hexa_Game")) return nullptr;
  step(*e, 10);
  play = rectCenter(*e, "Canvas/StartPanel/PlayButton");
  e->input.queuePointer(Input::PointerAction::Down, play.x, play.y);
  step(*e, 2);
  e->input.queuePointer(Input::PointerAction::Up, play.x, play.y);
  step(*e, 30);
  return e;
}

/// Drags the stack under `from` towards `to` in 12 moves and releases it; the cell it landed
/// on. `carried` gets where the stack was just before the release.
GameObject* drag(Engine& e, Vec2 from, Vec2 to, GameObject* stack, Vec3& carried) {
  e.input.queuePointer(Input::PointerAction::Down, from.x, from.y);
  step(e, 3);
  for (int i = 1; i <= 12; ++i) {
    Vec2 p = from + (to - from) * (i / 12.0f);
    e.input.queuePointer(Input::PointerAction::Move, p.x, p.y);
    step(e, 3);
  }
  carried = stack->position();
  e.input.queuePointer(Input::PointerAction::Up, to.x, to.y);
  step(e, 2);
  for (GameObject* cell : e.findAllWithTag("Untagged"))
    if (cell->parent() && cell->parent()->name == "Board" && distance(cell->position() + Vec3{0, 0.25f, 0}, stack->position()) < 0.05f)
      return cell;
  return nullptr;
}

bool makePlan(Plan& plan, std::string& why) {
  Vec2 play;
  auto e = startScene(play);
  if (!e) { why = "no Hexa_Game scene"; return false; }
  plan.play = play;
  Camera* cam = e->mainCamera();
  plan.viewProj = cam->projection(static_cast<float>(kW) / kH) * cam->viewMatrix();
  GameObject* stack = nullptr;
  for (Component* c : e->findAllByType("Oru_TilesHolder"))
    if (!c->enabled()) { stack = c->owner(); break; }
  if (!stack) { why = "no offered stack"; return false; }
  Vec3 s = cam->worldToScreen(stack->position() + Vec3{0, 0.45f, 0}, e->screenSize);
  plan.from = {s.x, s.y};
  // The free cell nearest the centre whose neighbours are all free: nothing pours onto it.
  GameObject* target = nullptr;
  for (GameObject* c : e->findAllWithTag("GroundTile")) {
    if (!c->parent() || c->parent()->name != "Board") continue;
    plan.freeCells.push_back(c->position());
    bool lonely = true;
    for (GameObject* o : e->findAllWithTag("Untagged"))
      if (o->parent() && o->parent()->name == "Board" && distance(o->position(), c->position()) < 1.2f) lonely = false;
    if (lonely && (!target || c->position().length() < target->position().length())) target = c;
  }
  if (!target) { why = "no free cell"; return false; }
  plan.cellName = target->name;
  plan.cellPos = target->position();
  if (GameObject* lv = e->findPath("Canvas/GamePanel/LevelText")) {
    plan.levelRect = lv->get<RectTransform>()->screenRect(e->screenSize);
    plan.levelColor = lv->get<Text>()->color;
  }
  // The pointer's end point that carries the stack over the target: the carried stack follows
  // the pointer at its own depth, so correct the end point by the miss until it lands.
  Vec3 aim = plan.cellPos + Vec3{0, 3, 0};
  Vec3 t0 = cam->worldToScreen(aim, e->screenSize);
  Vec2 to{t0.x, t0.y};
  for (int attempt = 0; attempt < 8; ++attempt) {
    Vec2 unused;
    auto replica = startScene(unused);
    GameObject* rs = nullptr;
    for (Component* c : replica->findAllByType("Oru_TilesHolder"))
      if (!c->enabled()) { rs = c->owner(); break; }
    Vec3 carried;
    GameObject* landed = drag(*replica, plan.from, to, rs, carried);
    if (landed && landed->name == plan.cellName) { plan.to = to; return true; }
    Camera* rc = replica->mainCamera();
    Vec3 want = rc->worldToScreen(aim, replica->screenSize), got = rc->worldToScreen(carried, replica->screenSize);
    to = to + Vec2{want.x - got.x, want.y - got.y};
  }
  why = "no drag path lands on " + plan.cellName;
  return false;
}

Vec2 project(const Plan& p, Vec3 w) {
  Vec4 c = p.viewProj * Vec4{w.x, w.y, w.z, 1};
  return {(c.x / c.w * 0.5f + 0.5f) * kW, (c.y / c.w * 0.5f + 0.5f) * kH};
}

}  // namespace

TEST(FrontendWindow, MouseDropLandsAStackThatTheScreenshotShows) {
#if defined(__SANITIZE_ADDRESS__)
  // Real X events arrive on the wall clock; the instrumented build's window does not keep up
  // with the scripted gesture. The plain build runs this test; the sanitizers check the
  // same game code through the headless drag tests.
  GTEST_SKIP() << "timed against real X events; runs in the plain build";
#endif
  if (!haveTool("xvfb-run") || !haveTool("xdotool")) GTEST_SKIP() << "needs xvfb-run and xdotool";
  if (!haveFrontend()) GTEST_SKIP() << "velto was built without the windowed front-end";
  Plan plan;
  std::string why;
  ASSERT_TRUE(makePlan(plan, why)) << why;

  fs::path dir = fs::temp_directory_path() / ("velto-fe-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path shot = dir / "shot.ppm", script = dir / "play.sh";
  auto X = [](Vec2 p) { return std::to_string(static_cast<int>(p.x)) + " " + std::to_string(kH - static_cast<int>(p.y)); };
  std::ostringstream sh;
  sh << "set -e\n"
     << "SDL_AUDIODRIVER=dummy VELTO_LOG_STDERR=0 " << VELTO_BINARY << " --scene Hexa_Game --seed 1 --save :memory: "
     << "--screenshot " << shot << " &\npid=$!\n"
     << "win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Velto$' | head -1)\n"
     << "sleep 1.5\n"
     << "xdotool mousemove --window $win " << X(plan.play) << " mousedown 1; sleep 0.2; xdotool mouseup 1\n"
     << "sleep 1\n"
     << "xdotool mousemove --window $win " << X(plan.from) << " mousedown 1; sleep 0.2\n";
  for (int i = 1; i <= 12; ++i)
    sh << "xdotool mousemove --window $win " << X(plan.from + (plan.to - plan.from) * (i / 12.0f)) << "; sleep 0.08\n";
  sh << "sleep 0.3; xdotool mouseup 1\n"
     << "sleep 2.5\n"
     << "kill -TERM $pid\nwait $pid\n";
  std::ofstream(script) << sh.str();
  std::string cmd = std::string(kWindowEnv) + "xvfb-run -a -s '-screen 0 1280x1024x24' bash " + script.string() + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "the windowed run failed";

  Ppm img;
  ASSERT_TRUE(readPpm(shot, img)) << "no screenshot at " << shot;
  ASSERT_EQ(img.w, kW);
  ASSERT_EQ(img.h, kH);

  // The board: free cells stand out from the background beside them.
  int drawnCells = 0;
  for (Vec3 c : plan.freeCells) {
    if (c.x == plan.cellPos.x && c.z == plan.cellPos.z) continue;
    Vec2 p = project(plan, c + Vec3{0, 0.25f, 0});
    const uint8_t* cell = img.at(p.x, p.y);
    const uint8_t* bg = img.at(3, p.y);
    if (std::abs(cell[0] - bg[0]) + std::abs(cell[1] - bg[1]) + std::abs(cell[2] - bg[2]) > 40) ++drawnCells;
  }
  EXPECT_GE(drawnCells, static_cast<int>(plan.freeCells.size()) * 3 / 4) << "board cells not drawn";

  // The dropped stack: its bottom tile covers the middle of its cell in a saturated colour,
  // where a free cell shows its grey-blue top.
  Vec2 bottomTile = project(plan, plan.cellPos + Vec3{0, 0.25f + 0.2f, 0});
  EXPECT_GT(saturation(img.at(bottomTile.x, bottomTile.y)), 70) << "no stack on " << plan.cellName;
  Vec2 freeCell = project(plan, plan.freeCells.front() + Vec3{0, 0.25f, 0});
  EXPECT_LT(saturation(img.at(freeCell.x, freeCell.y)), 70) << "a free cell looks occupied";

  // The level label: a good number of pixels in its rectangle carry the text colour.
  int ink = 0;
  for (float y = plan.levelRect.y; y < plan.levelRect.y + plan.levelRect.w; ++y)
    for (float x = plan.levelRect.x; x < plan.levelRect.x + plan.levelRect.z; ++x)
      if (distance(img.at(x, y), plan.levelColor) < 60) ++ink;
  EXPECT_GT(ink, 150) << "the level label is not drawn";
  // To look at what was checked: VELTO_FRONTEND_SHOT=/some/file.ppm.
  if (const char* keep = std::getenv("VELTO_FRONTEND_SHOT")) fs::copy_file(shot, keep, fs::copy_options::overwrite_existing);
  fs::remove_all(dir);
}

TEST(FrontendWindow, ScreenshotRunWritesAPngOfTheWindowSize) {
  if (!haveTool("xvfb-run")) GTEST_SKIP() << "needs xvfb-run";
  if (!haveFrontend()) GTEST_SKIP() << "velto was built without the windowed front-end";
  fs::path dir = fs::temp_directory_path() / ("velto-fe-png-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Case { const char* file; const char* size; int w, h; bool ok; };
  const Case cases[] = {{"a.png", "", kW, kH, true}, {"b.png", "--width 300 --height 400", 300, 400, true},
                        {"c.bmp", "", 0, 0, false}};
  for (const Case& c : cases) {
    fs::path out = dir / c.file;
    std::string cmd = std::string(kWindowEnv) + "VELTO_LOG_STDERR=0 xvfb-run -a " + std::string(VELTO_BINARY) +
                      " --save :memory: " + c.size + " --frames 3 --screenshot " + out.string() + " >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    EXPECT_EQ(rc == 0, c.ok) << c.file;
    if (!c.ok) { EXPECT_FALSE(fs::exists(out)); continue; }
    std::ifstream f(out, std::ios::binary);
    std::vector<uint8_t> head(24);
    ASSERT_TRUE(f.read(reinterpret_cast<char*>(head.data()), 24)) << c.file;
    const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_TRUE(std::equal(sig, sig + 8, head.begin())) << c.file;
    auto be = [&](int i) { return (head[i] << 24) | (head[i + 1] << 16) | (head[i + 2] << 8) | head[i + 3]; };
    EXPECT_EQ(be(16), c.w) << c.file;
    EXPECT_EQ(be(20), c.h) << c.file;
  }
  fs::remove_all(dir);
}

// A shown window is drawn into directly and swapped every frame; what its screenshots read
// (taken between swaps) must be the picture a hidden run renders off-screen, and a --frames
// run without --screenshot plays shown and reports its frame rate.
TEST(FrontendWindow, ShownWindowScreenshotsMatchTheOffScreenPicture) {
  if (!haveTool("xvfb-run")) GTEST_SKIP() << "needs xvfb-run";
  if (!haveFrontend()) GTEST_SKIP() << "velto was built without the windowed front-end";
  fs::path dir = fs::temp_directory_path() / ("velto-fe-shown-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string env = std::string(kWindowEnv) + "VELTO_LOG_STDERR=0 VELTO_MSAA=0 SDL_AUDIODRIVER=dummy ";
  const std::string run = env + "xvfb-run -a -s '-screen 0 1280x1024x24' " + std::string(VELTO_BINARY) +
                          " --save :memory: --scene Frontend_Showcase ";
  {
    std::ofstream s(dir / "shot.jsonl");
    s << R"({"cmd":"step","frames":3})" << "\n"
      << R"({"cmd":"screenshot","path":")" << (dir / "shown.ppm").string() << "\"}\n"
      << R"({"cmd":"quit"})" << "\n";
  }
  ASSERT_EQ(std::system((run + "--script " + (dir / "shot.jsonl").string() + " >/dev/null 2>&1").c_str()), 0);
  ASSERT_EQ(std::system((run + "--frames 4 --screenshot " + (dir / "hidden.ppm").string() + " >/dev/null 2>&1").c_str()), 0);
  Ppm shown, hidden;
  ASSERT_TRUE(readPpm(dir / "shown.ppm", shown));
  ASSERT_TRUE(readPpm(dir / "hidden.ppm", hidden));
  ASSERT_EQ(shown.w, kW);
  ASSERT_EQ(shown.h, kH);
  ASSERT_EQ(hidden.w, kW);
  ASSERT_EQ(hidden.h, kH);
  // The showcase stands still: the same picture but for a frame's worth of tweens.
  size_t off = 0;
  for (size_t i = 0; i < shown.rgb.size(); i += 3)
    if (std::abs(shown.rgb[i] - hidden.rgb[i]) + std::abs(shown.rgb[i + 1] - hidden.rgb[i + 1]) +
            std::abs(shown.rgb[i + 2] - hidden.rgb[i + 2]) > 30)
      ++off;
  EXPECT_LT(off, shown.rgb.size() / 3 / 100) << "pixels that differ";

  FILE* p = popen((run + "--frames 3 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  EXPECT_EQ(pclose(p), 0);
  EXPECT_NE(out.find("velto: first frame shown after "), std::string::npos) << out;
  EXPECT_NE(out.find("velto: 2 frames in "), std::string::npos) << out;
  fs::remove_all(dir);
}

// Between frames the window draws in every pass state its scenes use, to have the driver's code
// ready before a scene needs it. Those draws must leave nothing behind: no state the next frame
// inherits, no pixel on screen. The shown window's picture after all of it is done (drawn again
// for the screenshot, with whatever state the preparation left) is the picture of a run that
// prepared nothing.
TEST(FrontendWindow, PreparingAheadLeavesTheShownPictureAsItWas) {
  if (!haveTool("xvfb-run")) GTEST_SKIP() << "needs xvfb-run";
  if (!haveFrontend()) GTEST_SKIP() << "velto was built without the windowed front-end";
  fs::path dir = fs::temp_directory_path() / ("velto-fe-ahead-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  Ppm pictures[2];
  for (int ahead = 0; ahead < 2; ++ahead) {
    const fs::path shot = dir / ("shot" + std::to_string(ahead) + ".ppm");
    {
      std::ofstream s(dir / "shot.jsonl");
      s << R"({"cmd":"step","frames":150})" << "\n"
        << R"({"cmd":"screenshot","path":")" << shot.string() << "\"}\n"
        << R"({"cmd":"quit"})" << "\n";
    }
    const std::string cmd = std::string(kWindowEnv) + "VELTO_LOG_STDERR=0 SDL_AUDIODRIVER=dummy VELTO_TRACE_START=1 " +
                            "VELTO_PREPARE_AHEAD=" + std::to_string(ahead) +
                            " xvfb-run -a -s '-screen 0 1280x1024x24' " + VELTO_BINARY +
                            " --save :memory: --scene Frontend_Showcase --script " + (dir / "shot.jsonl").string() +
                            " 2>&1 >/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ASSERT_EQ(pclose(p), 0) << out;
    // 150 frames are more than the pieces there are: the preparation ran to its end, or not at all.
    EXPECT_EQ(out.find("prepared ahead") != std::string::npos, ahead == 1) << out;
    if (ahead) {
      EXPECT_NE(out.find(": all done"), std::string::npos) << out;
    }
    ASSERT_TRUE(readPpm(shot, pictures[ahead]));
  }
  ASSERT_EQ(pictures[0].w, kW);
  ASSERT_EQ(pictures[1].h, kH);
  // The showcase stands still and both runs drew the same frames.
  EXPECT_TRUE(pictures[0].rgb == pictures[1].rgb);
  fs::remove_all(dir);
}
