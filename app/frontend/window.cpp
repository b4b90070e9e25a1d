// The windowed front-end: an SDL2 window with an OpenGL 3.3 core context, the engine's frame
// loop paced by Time::targetFrameRate, the mouse as the touch, keys as keys, SDL2_mixer sound,
// the rewarded-video and consent-form overlays, screenshots and (optionally) an automation script.
//
// Developer keys the game never sees: F12 saves a screenshot, F3 toggles the navigation debug
// view (walkable mesh and agents' paths), F9 saves the last five minutes as a replay file.
// VELTO_NAV_DEBUG=1 in the environment starts with
// that view on, so a --screenshot run can show it.
#include <SDL.h>

#include <pwd.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/frontend.h"
#include "app/frontend/frontend_internal.h"
#include "app/headless.h"
#include "app/replay.h"
#include "engine/ads_sdk.h"
#include "engine/automation.h"
#include "engine/device.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/navigation.h"
#include "engine/prefs.h"
#include "engine/time.h"

namespace velto {

namespace {

using Clock = std::chrono::steady_clock;

/// Seconds a rewarded video runs before it counts as watched.
constexpr double kAdSeconds = 5.0;
/// Frame-rate ceiling when the game asks for "as fast as allowed" and vsync is unavailable.
constexpr int kMaxFrameRate = 240;
/// Scenes to come are prepared in what a frame leaves of a 60 fps frame, when that is at
/// least the longest piece of it (a compiled routine or program, a few ms on two cores).
constexpr double kPacedFrameMs = 1000.0 / 60;
constexpr double kWarmPieceMs = 8.0;
/// VELTO_PREPARE_AHEAD: "0" prepares nothing ahead (to compare), "1" a piece after every frame
/// whatever time it left (tests); unset, as above.
const int kPrepareAhead = [] {
  const char* v = std::getenv("VELTO_PREPARE_AHEAD");
  return v && std::strcmp(v, "0") == 0 ? 0 : v && std::strcmp(v, "1") == 0 ? 1 : -1;
}();

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

/// VELTO_TRACE_START=1: the start-up's steps with their times on standard error, to see what
/// the first frame waits for.
const bool kTraceStart = [] {
  const char* v = std::getenv("VELTO_TRACE_START");
  return v && std::strcmp(v, "1") == 0;
}();
/// Processor time of the calling thread, ms: on a busy machine it tells a step's own cost
/// from its wait for a core.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
void traceStart(Clock::time_point start, const char* step, const char* what = "start") {
  if (kTraceStart)
    std::fprintf(stderr, "velto: %s %7.1f ms (main thread cpu %7.1f ms) %s\n", what, msSince(start), threadCpuMs(), step);
}

/// A file in the user's cache folder ($XDG_CACHE_HOME/velto, else ~/.cache/velto): what the
/// window would otherwise make again at every start. "" when there is no home to put it in.
std::string cacheFile(const char* name) {
  std::string dir;
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x == '/') {
    dir = x;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || *home != '/') {
      const passwd* pw = getpwuid(getuid());
      home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || *home != '/') return "";
    dir = std::string(home) + "/.cache";
  }
  return dir + "/velto/" + name;
}

/// Resident memory of this process and the part of it that is the GL stack's code (the
/// software renderer and LLVM mapped from their libraries), kB; false without /proc.
bool residentKb(double& total, double& glCode) {
  std::ifstream f("/proc/self/smaps");
  if (!f) return false;
  static const char* const kGl[] = {"LLVM", "_dri.so", "libgallium", "libglapi", "libGLX", "libGL.so", "libEGL",
                                    "libdrm", "libz3", "libedit", "libxml2", "libsensors", "libelf"};
  total = glCode = 0;
  std::string line;
  bool gl = false;
  while (std::getline(f, line)) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 16) {
      gl = false;  // a mapping's header line: address range, permissions, ..., path
      for (const char* k : kGl) gl = gl || line.find(k) != std::string::npos;
    } else if (line.rfind("Rss:", 0) == 0) {
      const double kb = std::atof(line.c_str() + 4);
      total += kb;
      if (gl) glCode += kb;
    }
  }
  return true;
}

class Frontend {
 public:
  explicit Frontend(const Options& o) : o_(o), start_(Clock::now()) { pictures_.start(); }
  ~Frontend();
  int run();

 private:
  /// --replay in the window: plays the file back, shows every frame, reports at the end.
  int runReplay();
  bool openWindow(bool hidden);
  void pumpEvents();
  void handle(const SDL_Event& ev);
  Vec2 toEngine(int x, int y) const;
  void tickAd(double dt);
  /// Draws the engine's current state and shows it (when the window is visible).
  void drawFrame();
  std::string screenshot(const std::string& path);
  void paceFrame(Clock::time_point frameStart);
  /// After a frame is shown: one piece of what later scenes' first frames would wait for, when
  /// the frame left the time.
  void warmAhead();

  const Options& o_;
  Clock::time_point start_;
  fe::PictureWorker pictures_;  // made while the window opens; outlives the renderer
  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  std::unique_ptr<fe::Renderer> renderer_;
  fe::MixerAudio audio_;
  bool audioOpen_ = false;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Automation> automation_;
  fe::AdOverlay ad_;
  fe::ConsentOverlay consent_;
  bool running_ = true;
  bool hidden_ = false;
  bool leftHeld_ = false;
  int swapMode_ = -2;  // swap interval in force; -2 = not set yet
  bool drawnOnce_ = false;
  bool warmed_ = false;  ///< nothing is left to prepare
  /// When the frame being made began (its update, before its drawing).
  Clock::time_point frameStart_;
  /// Scene loads the window has shown a frame of: a frame after a load is a scene's first.
  uint64_t shownLoads_ = 0;
  /// The longest time between two pictures shown after the first (what a player sees as a
  /// stall), and the scene it was in.
  Clock::time_point lastShown_;
  double worstGapMs_ = 0;
  std::string worstGapScene_;
  int shots_ = 0;
  // Every windowed run keeps its replay (F9 saves it); --record also streams it to a file.
  std::ofstream recordFile_;
  std::unique_ptr<Recorder> rec_;
  int replays_ = 0;
};

Frontend::~Frontend() {
  if (rec_) rec_->finish();
  rec_.reset();
  if (engine_) {
    engine_->adsSdk().setPresenter({});
    engine_->consentSdk().setPresenter({});
    engine_->audio = nullptr;
  }
  automation_.reset();
  engine_.reset();
  renderer_.reset();
  if (gl_) SDL_GL_DeleteContext(gl_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

bool Frontend::openWindow(bool hidden) {
  // The game takes keys, never text, yet SDL's X11 start opens an input method, and Xlib then
  // parses the locale's whole Compose table (about a third of SDL's start). An empty table for
  // that call only; children (the browser opener) get the user's setting back. (The picture
  // worker already running reads no environment.)
  const char* userCompose = std::getenv("XCOMPOSEFILE");
  const std::optional<std::string> savedCompose = userCompose ? std::optional<std::string>(userCompose) : std::nullopt;
  setenv("XCOMPOSEFILE", "/dev/null", 1);
  const int sdlStarted = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  if (savedCompose) setenv("XCOMPOSEFILE", savedCompose->c_str(), 1);
  else unsetenv("XCOMPOSEFILE");
  if (sdlStarted != 0) {
    std::fprintf(stderr, "velto: cannot start SDL video: %s\n", SDL_GetError());
    return false;
  }
  traceStart(start_, "SDL video started");
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);  // a shown window is drawn into directly
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  window_ = SDL_CreateWindow("Velto", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o_.width, o_.height, flags);
  if (!window_) {
    std::fprintf(stderr, "velto: cannot open a window: %s\n", SDL_GetError());
    return false;
  }
  traceStart(start_, "window made");
  gl_ = SDL_GL_CreateContext(window_);
  traceStart(start_, "GL context made");
  if (!gl_) {
    std::fprintf(stderr, "velto: cannot create an OpenGL 3.3 core context: %s\n", SDL_GetError());
    return false;
  }
  SDL_GL_MakeCurrent(window_, gl_);
  hidden_ = hidden;
  renderer_ = std::make_unique<fe::Renderer>();
  renderer_->pictures = &pictures_;
  renderer_->pictureQuality = hidden;
  renderer_->toWindow = !hidden;
  if (const char* nav = std::getenv("VELTO_NAV_DEBUG")) renderer_->navDebug = std::strcmp(nav, "1") == 0;
  std::string error;
  if (!renderer_->init(error)) {
    std::fprintf(stderr, "velto: renderer: %s\n", error.c_str());
    return false;
  }
  traceStart(start_, "renderer ready");
  return true;
}

Vec2 Frontend::toEngine(int x, int y) const {
  int ww = 1, wh = 1, dw = 1, dh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  float sx = ww > 0 ? static_cast<float>(dw) / ww : 1, sy = wh > 0 ? static_cast<float>(dh) / wh : 1;
  // Engine pixels have their origin at the bottom left.
  return {(static_cast<float>(x) + 0.5f) * sx, static_cast<float>(dh) - (static_cast<float>(y) + 0.5f) * sy};
}

void Frontend::pumpEvents() {
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) handle(ev);
}

void Frontend::handle(const SDL_Event& ev) {
  Input& in = engine_->input;
  auto insideClose = [&](Vec2 p) {
    const Vec4& r = ad_.closeRect;
    return p.x >= r.x && p.x <= r.x + r.z && p.y >= r.y && p.y <= r.y + r.w;
  };
  switch (ev.type) {
    case SDL_QUIT: running_ = false; break;
    case SDL_MOUSEBUTTONDOWN:
      if (ev.button.button != SDL_BUTTON_LEFT) break;
      if (ad_.active) { ad_.closePressed = insideClose(toEngine(ev.button.x, ev.button.y)); break; }
      if (consent_.active) { consent_.pressed = consent_.hit(toEngine(ev.button.x, ev.button.y)); break; }
      leftHeld_ = true;
      { Vec2 p = toEngine(ev.button.x, ev.button.y); in.queuePointer(Input::PointerAction::Down, p.x, p.y); }
      break;
    case SDL_MOUSEMOTION:
      if (ad_.active || consent_.active || !leftHeld_) break;
      { Vec2 p = toEngine(ev.motion.x, ev.motion.y); in.queuePointer(Input::PointerAction::Move, p.x, p.y); }
      break;
    case SDL_MOUSEBUTTONUP:
      if (ev.button.button != SDL_BUTTON_LEFT) break;
      if (ad_.active) {
        leftHeld_ = false;  // a press that began before the video ends with it (the engine cancels it)
        // Closing the video before its end forfeits the reward.
        if (ad_.closePressed && insideClose(toEngine(ev.button.x, ev.button.y))) {
          ad_.active = false;
          ad_.session.finish(false);
          if (rec_) rec_->video(false);
        }
        ad_.closePressed = false;
        break;
      }
      if (consent_.active) {
        // The form ends on a press released on the button it began on.
        int h = consent_.hit(toEngine(ev.button.x, ev.button.y));
        if (h != 0 && h == consent_.pressed) {
          consent_.active = false;
          consent_.session.finish(h == 1 ? consent::Choice::Consent : consent::Choice::Decline);
          if (rec_) rec_->form(h == 1 ? consent::Choice::Consent : consent::Choice::Decline);
        }
        consent_.pressed = 0;
        break;
      }
      if (!leftHeld_) break;
      leftHeld_ = false;
      { Vec2 p = toEngine(ev.button.x, ev.button.y); in.queuePointer(Input::PointerAction::Up, p.x, p.y); }
      break;
    case SDL_KEYDOWN: {
      if (ev.key.repeat) break;
      if (ev.key.keysym.sym == SDLK_F12) {
        std::string path = o_.screenshot ? *o_.screenshot : "velto-" + std::to_string(++shots_) + ".png";
        std::string err = screenshot(path);
        engine_->log.debug(err.empty() ? "screenshot written to " + path : err);
        break;
      }
      if (ev.key.keysym.sym == SDLK_F9 && rec_) {
        std::string path = "velto-replay-" + std::to_string(++replays_) + ".jsonl";
        std::string err = rec_->save(path);
        engine_->log.debug(err.empty() ? "replay of the last five minutes written to " + path : err);
        break;
      }
      if (ev.key.keysym.sym == SDLK_F3) {
        renderer_->navDebug = !renderer_->navDebug;
        engine_->log.debug(renderer_->navDebug ? "navigation view on" : "navigation view off");
        break;
      }
      const char* name = SDL_GetKeyName(ev.key.keysym.sym);
      if (name && *name) in.queueKey(name);  // SDL names letters in upper case, as the game expects
      break;
    }
    default: break;
  }
}

void Frontend::tickAd(double dt) {
  // A form ended from elsewhere (an automation press) leaves the screen.
  if (consent_.active && !consent_.session.active()) consent_.active = false;
  if (!ad_.active) return;
  if (!ad_.session.active()) { ad_.active = false; return; }
  ad_.remaining -= dt;
  if (ad_.remaining <= 0) {
    ad_.active = false;
    ad_.session.finish(true);
    if (rec_) rec_->video(true);
  }
}

void Frontend::drawFrame() {
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  if (dw <= 0 || dh <= 0) return;
  float s = static_cast<float>(dh) / 960.0f;
  ad_.closeRect = {dw - 88 * s, dh - 88 * s, 64 * s, 64 * s};
  consent_.layout({static_cast<float>(dw), static_cast<float>(dh)});
  // A scene entered from another: what a player waits for between the two pictures.
  const bool entered = drawnOnce_ && engine_->sceneLoads() != shownLoads_;
  shownLoads_ = engine_->sceneLoads();
  if (!drawnOnce_) traceStart(start_, "first frame: game updated");
  if (entered) traceStart(frameStart_, "game updated, scene loaded", "entry");
  renderer_->draw(*engine_, dw, dh, &ad_);
  if (!drawnOnce_) traceStart(start_, "first frame: drawing issued");
  if (entered) traceStart(frameStart_, "drawing issued", "entry");
  if (!hidden_) {
    renderer_->present(dw, dh);
    SDL_GL_SwapWindow(window_);
  }
  if (drawnOnce_) {
    const double gap = msSince(lastShown_);
    if (gap > worstGapMs_) {
      worstGapMs_ = gap;
      worstGapScene_ = engine_->activeSceneName();
    }
  }
  if (entered && o_.frames > 0) {
    glFinish();
    traceStart(frameStart_, "swapped and finished", "entry");
    std::fprintf(stderr, "velto: scene \"%s\" entered: its first frame %s after %.1f ms\n",
                 engine_->activeSceneName().c_str(), hidden_ ? "drawn" : "shown", msSince(frameStart_));
  }
  if (!drawnOnce_) {
    glFinish();
    traceStart(start_, "first frame: swapped and finished");
    drawnOnce_ = true;
    // On screen when shown: the swap has been handed to the display.
    if (o_.frames > 0)
      std::fprintf(stderr, "velto: first frame %s after %.1f ms\n", hidden_ ? "drawn" : "shown", msSince(start_));
    // Synthesising the loops is a third of a second of work: not beside the first frame.
    if (audioOpen_) audio_.startMusic();
  }
  lastShown_ = Clock::now();
}

std::string Frontend::screenshot(const std::string& path) {
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  // A frame drawn into the window is gone with its swap: draw the same state again, unswapped.
  if (renderer_->drawsToWindow()) {
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    if (dw > 0 && dh > 0) renderer_->draw(*engine_, dw, dh, &ad_);
  }
  renderer_->readPixels(rgb, w, h);
  if (w <= 0 || h <= 0) return "nothing drawn yet";
  return fe::writeImage(path, rgb, w, h);
}

void Frontend::warmAhead() {
  if (hidden_ || warmed_ || !drawnOnce_ || kPrepareAhead == 0) return;
  if (kPrepareAhead < 0 && msSince(frameStart_) > kPacedFrameMs - kWarmPieceMs) return;
  const Clock::time_point t = Clock::now();
  warmed_ = !renderer_->warmStep();
  if (kTraceStart)
    std::fprintf(stderr, "velto: prepared ahead in %.1f ms, frame %llu, \"%s\"%s\n", msSince(t),
                 static_cast<unsigned long long>(engine_->time.frameCount), engine_->activeSceneName().c_str(),
                 warmed_ ? ": all done" : "");
}

void Frontend::paceFrame(Clock::time_point frameStart) {
  int target = engine_->time.targetFrameRate;
  int mode = target < 0 ? 1 : 0;
  if (mode != swapMode_) {
    if (SDL_GL_SetSwapInterval(mode) != 0 && mode == 1) SDL_GL_SetSwapInterval(0);
    swapMode_ = mode;
  }
  int fps = target > 0 ? std::min(target, 1000) : kMaxFrameRate;
  auto due = frameStart + std::chrono::microseconds(1000000 / fps);
  if (Clock::now() < due) std::this_thread::sleep_until(due);
}

int Frontend::run() {
  // --frames: fixed steps as fast as the renderer goes, then exit; hidden with --screenshot
  // (the last frame is the picture), shown and swapped every frame without (as a player sees it).
  const bool framesRun = o_.frames > 0;
  const bool shotRun = o_.screenshot && framesRun;
  if (o_.screenshot && !fe::imagePathOk(*o_.screenshot)) {
    std::fprintf(stderr, "velto: --screenshot must name a .png or .ppm file\n");
    return 2;
  }
  if (o_.replay) return runReplay();
  if (!openWindow(shotRun)) return 1;
  renderer_->consent = &consent_;

  std::string error;
  if (o_.record) {
    recordFile_.open(*o_.record, std::ios::binary | std::ios::trunc);
    if (!recordFile_) {
      std::fprintf(stderr, "velto: cannot write replay %s\n", o_.record->c_str());
      return 2;
    }
  }
  engine_ = makeEngine(o_, error, [&](Engine& e) {
    // A picture run (--screenshot --frames) is nobody's session: it keeps no replay unless asked.
    if (!shotRun || o_.record)
      rec_ = std::make_unique<Recorder>(
          e, o_, Recorder::Def{.stream = o_.record ? &recordFile_ : nullptr, .keep = !shotRun, .frontEnd = true});
    audioOpen_ = !shotRun && audio_.open(e.log);
    if (audioOpen_) e.audio = &audio_;
    // The store's walkable mesh is the same from run to run: loaded, not built, after the first.
    e.navigation().setTileCache(cacheFile("nav-tiles.bin"));
    e.device.launchBrowser = true;  // a desktop has an opener; headless runs only report the address
    e.adsSdk().setPresenter([this](ads::ShowSession s) {
      ad_.active = true;
      ad_.session = s;
      ad_.total = ad_.remaining = kAdSeconds;
      ad_.closePressed = false;
    });
    e.consentSdk().setPresenter([this](consent::FormSession s) {
      consent_.active = true;
      consent_.session = s;
      consent_.pressed = 0;
    });
    if (o_.script) {
      automation_ = std::make_unique<Automation>(e, [](const Json& j) {
        std::cout << j.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
        std::cout.flush();
      }, o_.dt);
    }
  });
  if (!engine_) {
    std::fprintf(stderr, "velto: %s\n", error.c_str());
    return 2;
  }
  traceStart(start_, "scene loaded");
  Engine& e = *engine_;
  shownLoads_ = e.sceneLoads();
  auto syncScreen = [&] {
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    if (dw > 0 && dh > 0) e.screenSize = {static_cast<float>(dw), static_cast<float>(dh)};
  };
  syncScreen();

  if (automation_) {
    // The store reports its trouble while the engine is made, before the script listens.
    for (const std::string& text : e.prefs().openErrors())
      e.emit({{"event", "log"}, {"level", logLevelName(LogLevel::Error)}, {"text", text}});
    // The script drives the frames; the window shows each one.
    automation_->afterFrame = [&] {
      if (rec_) rec_->frameDone();
      tickAd(o_.dt);
      pumpEvents();
      drawFrame();
      warmAhead();
      frameStart_ = Clock::now();  // the script's next step begins the next frame
    };
    automation_->screenshot = [&](const std::string& path) { return screenshot(path); };
    std::ifstream script(*o_.script);
    if (!script) {
      std::fprintf(stderr, "velto: cannot read script %s\n", o_.script->c_str());
      return 2;
    }
    std::string line;
    bool quit = false;
    frameStart_ = Clock::now();
    while (!quit && Automation::readLine(script, line)) {
      if (rec_) rec_->commandLine(line);
      quit = !automation_->handleLine(line);
    }
    if (quit) return 0;
  }

  if (framesRun) {
    Clock::time_point loopStart;
    for (int i = 0; i < o_.frames && running_; ++i) {
      if (i == 1) loopStart = Clock::now();
      frameStart_ = Clock::now();
      pumpEvents();
      syncScreen();
      e.frame(o_.dt);
      if (rec_) rec_->frameDone();
      tickAd(o_.dt);
      drawFrame();  // timed frames prepare nothing ahead: they measure the scene's own cost
    }
    glFinish();
    if (o_.frames > 1) {
      double ms = msSince(loopStart);
      std::fprintf(stderr, "velto: %d frames in %.1f ms (%.1f fps), %d draw calls per frame\n", o_.frames - 1, ms,
                   (o_.frames - 1) * 1000.0 / std::max(ms, 1e-3), renderer_->lastDrawCalls());
    }
    if (worstGapMs_ > 0)
      std::fprintf(stderr, "velto: longest time between two frames %.1f ms, in \"%s\"\n", worstGapMs_,
                   worstGapScene_.c_str());
    if (double rss = 0, glCode = 0; residentKb(rss, glCode))
      std::fprintf(stderr, "velto: memory %.1f MB resident, %.1f MB of it GL driver code\n", rss / 1024, glCode / 1024);
    if (!shotRun) return 0;
    std::string err = screenshot(*o_.screenshot);
    if (!err.empty()) {
      std::fprintf(stderr, "velto: %s\n", err.c_str());
      return 1;
    }
    return 0;
  }

  Clock::time_point last = Clock::now();
  while (running_) {
    Clock::time_point frameStart = frameStart_ = Clock::now();
    double dt = std::chrono::duration<double>(frameStart - last).count();
    last = frameStart;
    // A stalled window (dragged, minimised) must not make the game jump.
    dt = std::clamp(dt, 1e-4, 0.1);
    pumpEvents();
    if (!running_) break;
    syncScreen();
    e.frame(dt);
    if (rec_) rec_->frameDone();
    tickAd(dt);
    drawFrame();
    warmAhead();
    paceFrame(frameStart);
  }
  // --screenshot without --frames: the last frame seen, written on close.
  if (o_.screenshot && drawnOnce_) {
    std::string err = screenshot(*o_.screenshot);
    if (!err.empty()) { std::fprintf(stderr, "velto: %s\n", err.c_str()); return 1; }
  }
  return 0;
}

int Frontend::runReplay() {
  std::ifstream file(*o_.replay, std::ios::binary);
  Replayer rp;
  std::string error;
  if (!file || !rp.load(file, error)) {
    std::fprintf(stderr, "velto: %s: %s\n", o_.replay->c_str(), file ? error.c_str() : "cannot read it");
    return 2;
  }
  Options ro = rp.options();
  if (!openWindow(false)) return 1;
  renderer_->consent = &consent_;
  engine_ = makeEngine(ro, error, [&](Engine& e) {
    audioOpen_ = audio_.open(e.log);
    if (audioOpen_) e.audio = &audio_;
    e.navigation().setTileCache(cacheFile("nav-tiles.bin"));
    rp.prepare(e);
  });
  if (!engine_) {
    std::fprintf(stderr, "velto: %s\n", error.c_str());
    return 2;
  }
  // Recorded frames at the game's own pace; the window takes no input but closing it.
  while (running_) {
    Clock::time_point frameStart = frameStart_ = Clock::now();
    SDL_Event ev;
    while (SDL_PollEvent(&ev))
      if (ev.type == SDL_QUIT) running_ = false;
    if (!running_ || !rp.step()) break;
    drawFrame();
    warmAhead();
    paceFrame(frameStart);
  }
  std::fprintf(stderr, "velto: %s\n", rp.report().summary().c_str());
  return rp.report().diverged ? 1 : 0;
}

}  // namespace

int runWindowed(const Options& o) {
  fe::registerShowcaseScene();
  Frontend f(o);
  return f.run();
}

}  // namespace velto
