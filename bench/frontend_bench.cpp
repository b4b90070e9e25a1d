// The windowed front-end as a player sees it: Mesa's software renderer (llvmpipe) in a shown
// window under Xvfb, a buffer swap every frame, the process pinned to two cores (the affinity
// `taskset -c 0,1` sets), 540x960. For each scene: frames per second over 120 frames, draw
// calls per frame, the time from exec to the first frame on screen, and memory (the process's
// resident set, the part of it that is GL driver code, and a headless run of the same scene
// for the game's own share). Runs the velto executable next to this benchmark, on an Xvfb
// server of its own; skipped without Xvfb or a windowed build.
//
// Each scene is run once untimed first: the first run of a machine fills Mesa's shader cache
// (~/.cache/mesa_shader_cache), as a player's first launch does; MESA_SHADER_CACHE_DISABLE=true
// in the environment measures the cold start instead. On a busy machine the figures swing with
// the load: VELTO_BENCH_RUNS=N takes the median of N runs, and VELTO_BENCH_BASELINE=/path/velto
// runs another build in turn with this one (counters baseline_*), so the two meet the same load.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string veltoPath() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("velto") : (self.parent_path() / "velto").string();
}

/// An Xvfb server for the whole benchmark run; empty display when none could start.
class Display {
 public:
  static Display& get() {
    static Display d;
    return d;
  }
  const std::string& name() const { return name_; }
  ~Display() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }

 private:
  Display() {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    char buf[32] = {};
    ssize_t n = pid_ > 0 ? ::read(fds[0], buf, sizeof buf - 1) : -1;
    ::close(fds[0]);
    if (n > 0) {
      name_.assign(1, ':');
      for (ssize_t i = 0; i < n && buf[i] != '\n'; ++i) name_.push_back(buf[i]);
    }
  }
  pid_t pid_ = -1;
  std::string name_;
};

/// The first of the two cores the app is pinned to: VELTO_BENCH_CPU (default 0), so two
/// window benchmarks can run side by side on their own cores.
int firstBenchCpu() {
  const char* v = std::getenv("VELTO_BENCH_CPU");
  return v ? std::clamp(std::atoi(v), 0, CPU_SETSIZE - 2) : 0;
}

/// Starts `argv` on two cores (cores 0 and 1 unless VELTO_BENCH_CPU says) with its standard error (and output) into the returned
/// pipe, and standard input from `in` (-1: /dev/null).
pid_t spawnPinned(const std::vector<std::string>& argv, const std::vector<std::string>& env, int& outFd, int in = -1) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(firstBenchCpu(), &set);
    CPU_SET(firstBenchCpu() + 1, &set);
    ::sched_setaffinity(0, sizeof set, &set);
    for (const std::string& kv : env) ::putenv(const_cast<char*>(kv.c_str()));
    ::close(fds[0]);
    ::dup2(fds[1], 1);
    ::dup2(fds[1], 2);
    ::dup2(in >= 0 ? in : ::open("/dev/null", O_RDONLY), 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  outFd = fds[0];
  return pid;
}

/// Reads one line (without its end) from `fd`; false at the end.
bool readLine(int fd, std::string& line) {
  line.clear();
  char c;
  while (::read(fd, &c, 1) == 1) {
    if (c == '\n') return true;
    line += c;
  }
  return !line.empty();
}

double kbOf(pid_t pid, const char* field) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  double v = 0;
  while (f >> key) {
    if (key == field) { f >> v; return v; }
    f.ignore(4096, '\n');
  }
  return 0;
}

struct Run {
  double startToShownMs = 0, firstMs = 0, fps = 0, draws = 0, rssMb = 0, driverMb = 0;
  double entryMs = 0;  ///< the first frame of the scene the script entered (0: none)
  double worstGapMs = 0;  ///< the longest time between two frames shown, the first aside
  bool ok = false;
};

Run windowRun(const std::string& velto, const std::string& scene, const std::string& script, int frames = 121) {
  Run r;
  std::vector<std::string> argv = {velto, "--scene", scene, "--save", ":memory:", "--width", "540", "--height",
                                   "960", "--frames", std::to_string(frames)};
  if (!script.empty()) {
    argv.push_back("--script");
    argv.push_back(VELTO_BENCH_SCRIPTS "/" + script);
  }
  std::vector<std::string> env = {"DISPLAY=" + Display::get().name(), "LIBGL_ALWAYS_SOFTWARE=1", "VELTO_LOG_STDERR=0",
                                  "SDL_AUDIODRIVER=dummy"};
  int out = -1;
  const Clock::time_point t0 = Clock::now();
  pid_t pid = spawnPinned(argv, env, out);
  if (pid < 0) return r;
  std::string line;
  bool gotShown = false, gotFps = false;
  while (readLine(out, line)) {
    double a = 0, b = 0, c = 0, d = 0;
    int frames = 0, calls = 0;
    if (!gotShown && std::sscanf(line.c_str(), "velto: first frame shown after %lf ms", &a) == 1) {
      r.startToShownMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      r.firstMs = a;
      gotShown = true;
    }
    char entered[64];
    if (std::sscanf(line.c_str(), "velto: scene \"%63[^\"]\" entered: its first frame shown after %lf ms", entered, &a) == 2)
      r.entryMs = a;
    if (std::sscanf(line.c_str(), "velto: longest time between two frames %lf ms", &a) == 1) r.worstGapMs = a;
    if (std::sscanf(line.c_str(), "velto: %d frames in %lf ms (%lf fps), %d draw calls", &frames, &b, &c, &calls) == 4) {
      r.fps = c;
      r.draws = calls;
      gotFps = true;
    }
    if (std::sscanf(line.c_str(), "velto: memory %lf MB resident, %lf MB of it GL driver code", &b, &d) == 2) {
      r.rssMb = b;
      r.driverMb = d;
    }
  }
  ::close(out);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.ok = gotShown && gotFps && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

/// The resident set of a headless run of the same scene after the same frames (MB).
double headlessRssMb(const std::string& scene, const std::string& script) {
  int in[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return 0;
  std::vector<std::string> argv = {veltoPath(), "--headless", "--scene", scene, "--save", ":memory:"};
  int out = -1;
  pid_t pid = spawnPinned(argv, {"VELTO_LOG_STDERR=0"}, out, in[0]);
  ::close(in[0]);
  if (pid < 0) return 0;
  std::string cmds;
  if (!script.empty()) {
    std::ifstream f(VELTO_BENCH_SCRIPTS "/" + script);
    cmds.assign(std::istreambuf_iterator<char>(f), {});
  }
  cmds += "{\"cmd\":\"step\",\"frames\":121,\"id\":\"bench-done\"}\n";
  if (::write(in[1], cmds.data(), cmds.size()) < 0) cmds.clear();
  std::string line;
  double kb = 0;
  while (readLine(out, line))
    if (line.find("bench-done") != std::string::npos) { kb = kbOf(pid, "VmRSS:"); break; }
  ::close(in[1]);
  ::close(out);
  ::waitpid(pid, nullptr, 0);
  return kb / 1024;
}

/// The median run by frame rate.
/// The run of median frame rate, with the start-up times replaced by their own medians: a
/// run's first frame and its frame rate swing apart with the load.
Run median(std::vector<Run>& runs) {
  auto mid = [&](auto field) {
    std::vector<double> v;
    for (const Run& x : runs) v.push_back(x.*field);
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  const double firstMs = mid(&Run::firstMs), shownMs = mid(&Run::startToShownMs), entryMs = mid(&Run::entryMs),
               worstGapMs = mid(&Run::worstGapMs);
  std::sort(runs.begin(), runs.end(), [](const Run& x, const Run& y) { return x.fps < y.fps; });
  Run r = runs[runs.size() / 2];
  r.firstMs = firstMs;
  r.startToShownMs = shownMs;
  r.entryMs = entryMs;
  r.worstGapMs = worstGapMs;
  return r;
}

/// `frames`: the frames after the script (121: the frame rate over 120 of them).
void frontend(benchmark::State& state, const std::string& scene, const std::string& script, int frames = 121) {
  if (Display::get().name().empty()) {
    state.SkipWithError("needs Xvfb");
    return;
  }
  const std::string velto = veltoPath();
  if (!std::filesystem::exists(velto)) {
    state.SkipWithError("no velto executable beside the benchmark");
    return;
  }
  const char* baseline = std::getenv("VELTO_BENCH_BASELINE");
  const int n = std::clamp(std::atoi(std::getenv("VELTO_BENCH_RUNS") ? std::getenv("VELTO_BENCH_RUNS") : "1"), 1, 15);
  std::vector<Run> runs, baseRuns;
  windowRun(velto, scene, script, frames);  // untimed: fills the shader cache
  if (baseline) windowRun(baseline, scene, script, frames);
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      runs.push_back(windowRun(velto, scene, script, frames));
      if (baseline) baseRuns.push_back(windowRun(baseline, scene, script, frames));
    }
  }
  for (const Run& x : runs)
    if (!x.ok) {
      state.SkipWithError("the windowed run failed (no front-end in this build?)");
      return;
    }
  auto report = [&](const std::string& prefix, const Run& x) {
    state.counters[prefix + "fps"] = x.fps;
    state.counters[prefix + "draw_calls"] = x.draws;
    state.counters[prefix + "first_frame_ms"] = x.firstMs;
    state.counters[prefix + "exec_to_shown_ms"] = x.startToShownMs;
    state.counters[prefix + "rss_mb"] = x.rssMb;
    if (x.entryMs > 0) state.counters[prefix + "entry_frame_ms"] = x.entryMs;
    state.counters[prefix + "worst_gap_ms"] = x.worstGapMs;
  };
  const Run r = median(runs);
  report("", r);
  state.counters["gl_code_mb"] = r.driverMb;
  state.counters["headless_rss_mb"] = headlessRssMb(scene, script);
  if (!baseRuns.empty()) report("baseline_", median(baseRuns));
}

void BM_FrontendSplash(benchmark::State& s) { frontend(s, "Splash", ""); }
void BM_FrontendMenu(benchmark::State& s) { frontend(s, "MainMenu", ""); }
void BM_FrontendHexaGame(benchmark::State& s) { frontend(s, "Hexa_Game", ""); }
void BM_FrontendFullBoard(benchmark::State& s) { frontend(s, "Frontend_Showcase", ""); }
void BM_FrontendStoreNormal(benchmark::State& s) { frontend(s, "Velto-Store-Game Play", "store_normal.jsonl"); }
void BM_FrontendStore200Customers(benchmark::State& s) { frontend(s, "Velto-Store-Game Play", "store_crowd.jsonl"); }
// A scene entered from the one before, as a player reaches it (the menu after the consent form,
// a game from the menu): entry_frame_ms is the frame that loads the scene and shows its first
// picture; the frame rate is over the 60 frames after the script.
void BM_FrontendEnterMenu(benchmark::State& s) { frontend(s, "Splash", "enter_menu.jsonl", 61); }
void BM_FrontendEnterHexa(benchmark::State& s) { frontend(s, "MainMenu", "enter_hexa.jsonl", 61); }
void BM_FrontendEnterStore(benchmark::State& s) { frontend(s, "MainMenu", "enter_store.jsonl", 61); }
// One run each: a run is a whole process (start, 121 frames, exit).
BENCHMARK(BM_FrontendSplash)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrontendMenu)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrontendHexaGame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrontendFullBoard)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrontendStoreNormal)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrontendStore200Customers)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrontendEnterMenu)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrontendEnterHexa)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrontendEnterStore)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
