// A new player's first minutes in the real window, with a real mouse (xdotool under Xvfb):
// the consent form and the app's consent panel, the menu and the game selection, the store
// from its start panel through its tutorial (the avatar walked to each marker by joystick
// drags), back to the menu, the hexa game after its video and one drop onto a free cell.
// The run is driven by automation lines on the window's standard input (fixed frames, so
// the mouse's events are read between frames) and checked through `inspect` and the
// pictures the window draws at each step.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/widgets.h"
#include "tests/window_tools.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace velto;
using namespace window_tools;

namespace {

constexpr const char* kWindowEnv = "LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy ";
constexpr const char* kStore = "Velto-Store-Game Play";
constexpr float kScreenH = 960;
constexpr double kFrame = 0.05;  // the window's fixed frame: a game second in 20 pictures

/// Where a widget is on screen, from the scene as the builder lays it out (540 x 960).
struct Layout {
  std::map<std::string, std::unique_ptr<Engine>> scenes;
  Vec4 rect(const std::string& scene, const std::string& path) {
    std::unique_ptr<Engine>& e = scenes[scene];
    if (!e) {
      e = std::make_unique<Engine>();
      e->log.toStderr = false;
      EXPECT_TRUE(e->loadSceneNow(scene)) << scene;
    }
    GameObject* o = e->findPath(path);
    EXPECT_NE(o, nullptr) << scene << ": " << path;
    return o && o->get<RectTransform>() ? o->get<RectTransform>()->screenRect(e->screenSize) : Vec4{};
  }
  /// The widget's centre in xdotool's window pixels (origin top-left).
  std::pair<int, int> centre(const std::string& scene, const std::string& path) {
    Vec4 r = rect(scene, path);
    return {static_cast<int>(r.x + r.z / 2), static_cast<int>(kScreenH - (r.y + r.w / 2))};
  }
};

/// The window under its own X server: automation lines in, answers out, X input by xdotool.
class Window {
 public:
  std::vector<Json> events;  // every event so far
  std::string error;

  bool start(const fs::path& dir, const fs::path& save) {
    const fs::path who = dir / "display";
    const std::string inner = std::string("echo \"$DISPLAY $XAUTHORITY\" > ") + who.string() + "; exec " + VELTO_BINARY +
                              " --save " + save.string() + " --dt 0.05 --script /dev/stdin";
    const std::string outer = std::string(kWindowEnv) + "VELTO_LOG_STDERR=0 exec xvfb-run -a -s '-screen 0 1280x1024x24' sh -c '" +
                              inner + "' 2>/dev/null";
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return fail("no pipes");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&fa, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&fa, toChild[1]);
    posix_spawn_file_actions_addclose(&fa, fromChild[0]);
    std::string sh = "/bin/sh", c = "-c";
    std::string script = outer;
    char* argv[] = {sh.data(), c.data(), script.data(), nullptr};
    const int rc = posix_spawn(&pid_, "/bin/sh", &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (rc != 0) return fail("could not start xvfb-run");
    in_ = ::fdopen(toChild[1], "w");
    out_ = ::fdopen(fromChild[0], "r");
    // The window reads its script once the first scene is built.
    if (!cmd({{"cmd", "step"}, {"frames", 0}}).value("ok", false)) return fail("the window did not answer");
    std::ifstream f(who);
    f >> display_ >> xauth_;
    if (display_.empty()) return fail("no display");
    window_ = tool("xdotool search --sync --onlyvisible --name '^Velto$' | head -1");
    while (!window_.empty() && (window_.back() == '\n' || window_.back() == ' ')) window_.pop_back();
    return !window_.empty() || fail("no window");
  }

  ~Window() {
    if (in_) {
      std::fputs("{\"cmd\":\"quit\"}\n", in_);
      std::fclose(in_);
    }
    if (out_) {
      while (read()) {
      }
      std::fclose(out_);
    }
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }

  /// Sends one command; returns its answer (events before it go to `events`).
  Json cmd(Json c) {
    const std::string line = c.dump() + "\n";
    std::fputs(line.c_str(), in_);
    std::fflush(in_);
    while (std::optional<Json> j = read()) {
      if (j->contains("ok")) return *j;
      events.push_back(*j);
    }
    ADD_FAILURE() << "the window ended during " << line;
    return Json{{"ok", false}};
  }
  void step(int frames = 1) { cmd({{"cmd", "step"}, {"frames", frames}}); }
  void wait(double seconds) { cmd({{"cmd", "wait"}, {"seconds", seconds}}); }
  Json inspect(const std::string& path) { return cmd({{"cmd", "inspect"}, {"path", path}}); }
  bool visible(const std::string& path) {
    Json j = inspect(path);
    return j.value("ok", false) && j["object"].value("visible", false);
  }
  std::string text(const std::string& path) {
    Json j = inspect(path);
    if (!j.value("ok", false)) return "";
    for (const Json& w : j["object"]["widgets"])
      if (w.value("kind", "") == "text") return w.value("text", "");
    return "";
  }
  Json fields(const std::string& path, const std::string& behaviour) {
    Json j = inspect(path);
    if (j.value("ok", false))
      for (const Json& b : j["object"]["behaviours"])
        if (b.value("type", "") == behaviour) return b["fields"];
    return Json::object();
  }
  Vec3 position(const std::string& path) {
    Json p = inspect(path)["object"]["position"];
    return {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
  }
  /// The current scene's name (from the last scene event).
  std::string scene() const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->value("event", "") == "scene") return it->value("name", "");
    return "";
  }
  bool waitForScene(const std::string& name, double seconds) {
    for (double t = 0; t < seconds && scene() != name; t += 0.5) wait(0.5);
    return scene() == name;
  }
  int count(const std::string& kind, const std::string& field, const std::string& value) const {
    int n = 0;
    for (const Json& j : events) n += j.value("event", "") == kind && j.value(field, "") == value;
    return n;
  }
  Ppm picture(const fs::path& file) {
    Ppm p;
    EXPECT_TRUE(cmd({{"cmd", "screenshot"}, {"path", file.string()}}).value("ok", false)) << file;
    EXPECT_TRUE(readPpm(file, p)) << file;
    return p;
  }

  // --- The mouse (window pixels, origin top-left) ---------------------------------------------
  // Each X action is followed by frames: the window reads its events after a frame, and the
  // engine takes queued input at the start of the next.
  void move(int x, int y) { xdo("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y)); }
  void down(int x, int y) {
    move(x, y);
    xdo("mousedown 1");
  }
  void up() { xdo("mouseup 1"); }
  void click(std::pair<int, int> at) {
    down(at.first, at.second);
    up();
  }

 private:
  pid_t pid_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  std::string display_, xauth_, window_;

  bool fail(const std::string& why) {
    error = why;
    return false;
  }
  std::optional<Json> read() {
    std::string line;
    int ch;
    while ((ch = std::fgetc(out_)) != EOF && ch != '\n') line.push_back(static_cast<char>(ch));
    if (line.empty() && ch == EOF) return std::nullopt;
    Json j = Json::parse(line, nullptr, false);
    if (j.is_discarded()) return Json{{"event", "unparsed"}, {"text", line}};
    return j;
  }
  std::string tool(const std::string& args) {
    const std::string c = "DISPLAY=" + display_ + " XAUTHORITY=" + xauth_ + " timeout 30 " + args;
    std::string out;
    if (FILE* p = ::popen(c.c_str(), "r")) {
      char buf[256];
      while (std::fgets(buf, sizeof buf, p)) out += buf;
      ::pclose(p);
    }
    return out;
  }
  void xdo(const std::string& args) {
    tool("xdotool " + args);
    step(2);
  }
};

// --- Pictures ------------------------------------------------------------------------------------

struct Rgb {
  int r, g, b;
};
Rgb pixel(const Ppm& p, float x, float y) {
  const uint8_t* c = p.at(x, y);
  return {c[0], c[1], c[2]};
}
/// Share of the pixels of `r` (engine rectangle) for which `pred` holds.
template <class Pred>
double share(const Ppm& p, Vec4 r, Pred pred) {
  size_t n = 0, hit = 0;
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.w); y += 2)
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.z); x += 2) {
      hit += pred(pixel(p, static_cast<float>(x), static_cast<float>(y)));
      ++n;
    }
  return n ? static_cast<double>(hit) / static_cast<double>(n) : 0;
}
bool near(Rgb a, Rgb b, int tol = 40) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < tol; }
bool whiteish(Rgb c) { return c.r > 225 && c.g > 225 && c.b > 225; }
bool greenish(Rgb c) { return c.g > c.r + 40 && c.g > c.b + 30; }
bool orangeish(Rgb c) { return c.r > 200 && c.g > 120 && c.g < 200 && c.b < 110; }
bool creamish(Rgb c) { return near(c, {250, 246, 238}, 30); }
/// Share of the pixels of `r` that differ clearly between two pictures.
double changedShare(const Ppm& a, const Ppm& b, Vec4 r) {
  size_t n = 0, diff = 0;
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.w); ++y)
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.z); ++x) {
      diff += !near(pixel(a, static_cast<float>(x), static_cast<float>(y)), pixel(b, static_cast<float>(x), static_cast<float>(y)), 60);
      ++n;
    }
  return n ? static_cast<double>(diff) / static_cast<double>(n) : 0;
}
Vec4 inner(Vec4 r, float keep = 0.5f) {
  return {r.x + r.z * (1 - keep) / 2, r.y + r.w * (1 - keep) / 2, r.z * keep, r.w * keep};
}

}  // namespace

TEST(FirstMinutesWindow, AFreshSaveFromConsentThroughTheStoreTutorialToAHexaDrop) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a long run against real X events; runs in the plain build";
#endif
  if (!haveTool("xvfb-run") || !haveTool("xdotool")) GTEST_SKIP() << "needs xvfb-run and xdotool";
  if (!haveFrontend(kWindowEnv)) GTEST_SKIP() << "velto was built without the windowed front-end";
  const fs::path dir = fs::temp_directory_path() / ("velto-first-minutes-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  Layout at;
  Window w;
  ASSERT_TRUE(w.start(dir, dir / "progress.db")) << w.error;
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      // VELTO_FIRST_MINUTES_SHOTS=DIR keeps the pictures of the run.
      if (const char* keep = std::getenv("VELTO_FIRST_MINUTES_SHOTS")) {
        for (const auto& f : fs::directory_iterator(dir))
          if (f.path().extension() == ".ppm")
            fs::copy_file(f.path(), fs::path(keep) / f.path().filename(), fs::copy_options::overwrite_existing);
      }
      fs::remove_all(dir);
    }
  } cleanup{dir};

  // --- The consent SDK's form, then the app's own consent panel -------------------------------
  w.wait(1.5);
  ASSERT_TRUE(w.cmd({{"cmd", "consent"}})["showing"].get<bool>()) << "the form is on screen";
  {
    Ppm form = w.picture(dir / "1-form.ppm");
    EXPECT_GT(share(form, {170, 380, 200, 200}, creamish) + share(form, {170, 380, 200, 200}, whiteish), 0.5)
        << "the form's card in the middle";
  }
  w.click({270, 625});  // its CONSENT button
  EXPECT_EQ(w.cmd({{"cmd", "consent"}})["status"], "obtained");
  ASSERT_TRUE(w.visible("Canvas/ConsentPanel"));
  {
    Ppm consent = w.picture(dir / "2-consent.ppm");
    EXPECT_GT(share(consent, inner(at.rect("Splash", "Canvas/ConsentPanel/Card/OkButton")), greenish), 0.6) << "OK";
    EXPECT_GT(share(consent, inner(at.rect("Splash", "Canvas/ConsentPanel/Card/Title"), 0.9f), creamish), 0.3)
        << "the card";
  }
  w.click(at.centre("Splash", "Canvas/ConsentPanel/Card/OkButton"));
  EXPECT_EQ(w.cmd({{"cmd", "prefs"}})["prefs"]["ConsentAd"]["value"], 1);

  // --- Menu and game selection -----------------------------------------------------------------
  ASSERT_TRUE(w.waitForScene("MainMenu", 8)) << "the menu six seconds after OK";
  w.step(5);
  {
    Ppm menu = w.picture(dir / "3-menu.ppm");
    EXPECT_GT(share(menu, inner(at.rect("MainMenu", "Canvas/MainMenu/PlayButton")), greenish), 0.6) << "PLAY";
    EXPECT_GT(share(menu, at.rect("MainMenu", "Canvas/MainMenu/Title"), whiteish), 0.1) << "the title";
  }
  w.click(at.centre("MainMenu", "Canvas/MainMenu/PlayButton"));
  ASSERT_TRUE(w.visible("Canvas/Selection"));
  {
    Ppm selection = w.picture(dir / "4-selection.ppm");
    EXPECT_GT(share(selection, inner(at.rect("MainMenu", "Canvas/Selection/Card/StoreButton"), 0.3f), orangeish), 0.5)
        << "the store's button";
  }
  w.click(at.centre("MainMenu", "Canvas/Selection/Card/StoreButton"));
  ASSERT_TRUE(w.waitForScene(kStore, 6)) << "the store three seconds later";

  // --- The store: start panel, then its tutorial -----------------------------------------------
  w.step(5);
  {
    Ppm start = w.picture(dir / "5-store-start.ppm");
    EXPECT_GT(share(start, inner(at.rect(kStore, "StartCanvas/StartPanel/Card/PlayButton")), greenish), 0.6) << "PLAY";
  }
  w.click(at.centre(kStore, "StartCanvas/StartPanel/Card/PlayButton"));
  ASSERT_TRUE(w.visible("Canvas/GamePanel"));
  const std::string prompts = "Canvas/GamePanel/TutorialPrompts/Prompt ";
  auto shownPrompts = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < 5; ++i)
      if (w.visible(prompts + std::to_string(i))) out.push_back(w.text(prompts + std::to_string(i) + "/Text"));
    return out;
  };
  // The joystick: pressed low in the middle of the screen (clear of the interface), then
  // held in the direction to walk (screen up walks north, +z; right walks east, +x).
  const std::pair<int, int> stick{270, 640};
  struct Leg {
    const char* marker;             // the marker this leg walks to
    std::vector<Vec3> via;          // around the shelves, in turn
  };
  const Leg legs[] = {
      // Up the aisle east of the shelves, then along them (clear of the other tables) to the
      // shoe table's front.
      {"Tutorial/Marker Shoes", {{-8.5f, 0, 0}, {-8.5f, 0, 4.5f}, {-13, 0, 4.5f}, {-13, 0, 6.9f}}},
      {"Tutorial/Marker Shoes put", {{-13, 0, 4.5f}, {-8.5f, 0, 4.5f}, {-8.5f, 0, -4.8f}, {-12, 0, -4.8f}}},
      // Round the north end of the counter to the cashier's side.
      {"Tutorial/Marker Taible", {{-8, 0, -4.3f}, {13.5f, 0, -4.3f}, {17.2f, 0, -4.3f}, {17, 0, -7}}},
      {"Tutorial/Marker Money", {{16.8f, 0, -3.9f}}},
  };
  std::vector<std::string> before = shownPrompts();
  ASSERT_FALSE(before.empty()) << "a prompt at the start";
  int step = 0;
  for (const Leg& leg : legs) {
    SCOPED_TRACE(leg.marker);
    ++step;
    ASSERT_TRUE(w.visible(leg.marker)) << "the marker of this step shows";
    w.down(stick.first, stick.second);
    for (const Vec3& to : leg.via) {
      // Steer towards the point until the avatar is there (or the step is done).
      for (int i = 0; i < 200 && w.visible(leg.marker); ++i) {
        const Vec3 p = w.position("Player");
        const float dx = to.x - p.x, dz = to.z - p.z, d = std::hypot(dx, dz);
        if (d < 0.35f) break;
        w.move(stick.first + static_cast<int>(80 * dx / d), stick.second - static_cast<int>(80 * dz / d));
        w.wait(std::clamp(d / 6.0 * 0.5, kFrame, 0.3));
      }
    }
    w.up();
    // Standing at the marker until its step counts (a step may wait for the store: goods on
    // the table, a customer to serve); two game minutes at most.
    for (int i = 0; i < 240 && w.visible(leg.marker); ++i) w.wait(0.5);
    EXPECT_FALSE(w.visible(leg.marker)) << "the step was not taken; the avatar stands at " << w.position("Player").x
                                        << ", " << w.position("Player").z;
    std::vector<std::string> now = shownPrompts();
    EXPECT_NE(now, before) << "the prompt moved on";
    Ppm pic = w.picture(dir / ("6-store-step-" + std::to_string(step) + ".ppm"));
    for (int i = 0; i < 5; ++i) {
      const std::string p = prompts + std::to_string(i);
      if (!w.visible(p)) continue;
      // A shown prompt is drawn: white letters on its dark pill.
      EXPECT_GT(share(pic, at.rect(kStore, p + "/Text"), whiteish), 0.02) << p;
    }
    before = now;
  }
  EXPECT_TRUE(before.empty()) << "after the money, no prompt is left";

  // --- Back to the menu, the hexa game after its video, one drop --------------------------------
  w.click(at.centre(kStore, "Canvas/GamePanel/HomeButton"));
  ASSERT_TRUE(w.waitForScene("MainMenu", 4));
  w.step(5);
  w.click(at.centre("MainMenu", "Canvas/MainMenu/PlayButton"));
  w.click(at.centre("MainMenu", "Canvas/Selection/Card/HexaButton"));
  ASSERT_TRUE(w.waitForScene("Hexa_Game", 20)) << "the hexa game after the video and the loading screen";
  w.step(5);
  w.click(at.centre("Hexa_Game", "Canvas/StartPanel/PlayButton"));
  w.wait(1.5);  // the first offers and pre-placed stacks are out
  Json offered = w.cmd({{"cmd", "find"}, {"behaviour", "Oru_TileController"}});
  ASSERT_FALSE(offered["oids"].empty());
  const int stack = offered["oids"][offered["oids"].size() / 2].get<int>();
  // The free cell nearest the board's middle.
  Json cells = w.cmd({{"cmd", "find"}, {"tag", "GroundTile"}});
  ASSERT_FALSE(cells["oids"].empty());
  std::string cellPath;
  Vec3 cellAt{};
  float best = 1e9f;
  for (size_t i = 0; i < cells["oids"].size(); ++i) {
    const std::string path = cells["paths"][i];
    const Vec3 c = w.position(path);
    if (std::hypot(c.x, c.z) < best) best = std::hypot(c.x, c.z), cellPath = path, cellAt = c;
  }
  // The pixel that holds the carried stack above the cell (at its own depth; docs/automation.md).
  Json here = w.cmd({{"cmd", "screen_point"}, {"oid", stack}});
  const float depth = here["z"].get<float>();
  const float d0 = w.cmd({{"cmd", "project"}, {"world", {cellAt.x, 0, cellAt.z}}})["screen"][2].get<float>();
  const float d1 = w.cmd({{"cmd", "project"}, {"world", {cellAt.x, 1, cellAt.z}}})["screen"][2].get<float>();
  const float h = (depth - d0) / (d1 - d0);
  Json aim = w.cmd({{"cmd", "project"}, {"world", {cellAt.x, h, cellAt.z}}})["screen"];
  const int fx = static_cast<int>(here["x"].get<float>()), fy = static_cast<int>(kScreenH - here["y"].get<float>());
  const int tx = static_cast<int>(aim[0].get<float>()), ty = static_cast<int>(kScreenH - aim[1].get<float>());
  Ppm board = w.picture(dir / "7-hexa.ppm");
  w.down(fx, fy);
  for (int i = 1; i <= 8; ++i) w.move(fx + (tx - fx) * i / 8, fy + (ty - fy) * i / 8);
  w.step(3);
  Json held = w.cmd({{"cmd", "inspect"}, {"oid", stack}});
  std::string target;
  for (const Json& b : held["object"]["behaviours"])
    if (b.value("type", "") == "Oru_TileController") target = b["fields"].value("targetPos", "");
  EXPECT_EQ(target, cellPath) << "the carried stack aims at the cell under it";
  EXPECT_TRUE(w.fields("LandingGuide", "LandingGuide").value("shown", false)) << "the ghost and the line show";
  {
    // The lit cell with the ghost on it: the cell's picture changed under the carried stack.
    Ppm aiming = w.picture(dir / "8-hexa-aim.ppm");
    Json cellScreen = w.cmd({{"cmd", "project"}, {"world", {cellAt.x, 0.25f, cellAt.z}}})["screen"];
    const Vec4 around{cellScreen[0].get<float>() - 20, cellScreen[1].get<float>() - 12, 40, 24};
    const double changed = changedShare(board, aiming, around);
    EXPECT_GT(changed, 0.5) << "the cell being aimed at looks different";
  }
  w.up();
  w.step(3);
  EXPECT_EQ(w.count("sound", "name", "TilePlace"), 1) << "the drop";
  Json placed = w.cmd({{"cmd", "inspect"}, {"oid", stack}});
  std::string landedOn;
  for (const Json& b : placed["object"]["behaviours"])
    if (b.value("type", "") == "Oru_TilesHolder") landedOn = b["fields"].value("groundTile", "");
  EXPECT_EQ(landedOn, cellPath) << "it lands on the cell it was released over";
  EXPECT_FALSE(w.fields("LandingGuide", "LandingGuide").value("shown", true)) << "the guide goes with the drop";
  w.picture(dir / "9-hexa-dropped.ppm");
}
