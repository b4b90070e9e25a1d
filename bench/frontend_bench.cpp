// The windowed front-end on Mesa's software renderer (llvmpipe) under Xvfb, pinned to two
// cores (taskset -c 0,1): frames per second and draw calls at 540x960, and the time from start
// to the first drawn frame, for a full hexa board ("Frontend_Showcase"), the hexa game, and
// the store at its normal size and with 200 more customers (bench/scripts/*.jsonl set the
// scene up before the timed frames). Runs the velto executable next to this benchmark and
// reads the timing lines it prints for --screenshot runs; skipped without xvfb-run or window.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string veltoPath() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("velto") : (self.parent_path() / "velto").string();
}

/// One windowed run of `scene` (after `script`, a file in bench/scripts, when given).
void windowRun(benchmark::State& state, const std::string& scene, const std::string& script, int msaa) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
    state.SkipWithError("needs xvfb-run");
    return;
  }
  const std::string velto = veltoPath();
  if (!std::filesystem::exists(velto)) {
    state.SkipWithError("no velto executable beside the benchmark");
    return;
  }
  const std::string shot = "/tmp/velto-bench-" + std::to_string(::getpid()) + ".ppm";
  const std::string cmd = "LIBGL_ALWAYS_SOFTWARE=1 VELTO_LOG_STDERR=0 VELTO_MSAA=" + std::to_string(msaa) +
                          " taskset -c 0,1 xvfb-run -a -s '-screen 0 1280x1024x24' " + velto + " --scene '" + scene +
                          "' --save :memory: --width 540 --height 960 --frames 121 " +
                          (script.empty() ? std::string() : "--script " VELTO_BENCH_SCRIPTS "/" + script + " ") +
                          "--screenshot " + shot + " 2>&1";
  double firstMs = 0, fps = 0, draws = 0;
  for (auto _ : state) {
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) { state.SkipWithError("cannot start velto"); return; }
    char line[512];
    bool gotFirst = false, gotFps = false;
    while (std::fgets(line, sizeof line, p)) {
      double a = 0, b = 0, c = 0;
      int frames = 0, calls = 0;
      if (std::sscanf(line, "velto: first frame drawn after %lf ms", &a) == 1) { firstMs = a; gotFirst = true; }
      if (std::sscanf(line, "velto: %d frames in %lf ms (%lf fps), %d draw calls", &frames, &b, &c, &calls) == 4) {
        fps = c;
        draws = calls;
        gotFps = true;
      }
    }
    int rc = pclose(p);
    std::remove(shot.c_str());
    if (rc != 0 || !gotFirst || !gotFps) {
      state.SkipWithError("the windowed run failed (no display or no front-end in this build)");
      return;
    }
  }
  state.counters["fps"] = fps;
  state.counters["first_frame_ms"] = firstMs;
  state.counters["draw_calls"] = draws;
  state.counters["msaa"] = msaa;
}
void BM_FrontendSoftwareFullBoard(benchmark::State& state) {
  windowRun(state, "Frontend_Showcase", "", static_cast<int>(state.range(0)));
}
void BM_FrontendHexaGame(benchmark::State& state) { windowRun(state, "Hexa_Game", "", 0); }
void BM_FrontendStoreNormal(benchmark::State& state) {
  windowRun(state, "Velto-Store-Game Play", "store_normal.jsonl", 0);
}
void BM_FrontendStore200Customers(benchmark::State& state) {
  windowRun(state, "Velto-Store-Game Play", "store_crowd.jsonl", 0);
}
// One run each: a run is a whole process (start, 121 frames, exit).
BENCHMARK(BM_FrontendSoftwareFullBoard)->Arg(0)->Arg(2)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrontendHexaGame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrontendStoreNormal)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrontendStore200Customers)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
