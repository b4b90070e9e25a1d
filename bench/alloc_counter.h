// Counts heap allocations in the benchmark binary so that benchmarks can report
// allocations per frame next to time.
#pragma once
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>

#include "engine/engine.h"

namespace velto::bench {
extern std::atomic<size_t> gAllocations;
inline size_t allocations() { return gAllocations.load(std::memory_order_relaxed); }

/// Times one frame of `dt` seconds per iteration and reports "allocs_per_frame".
inline void timeFrames(benchmark::State& state, Engine& e, double dt) {
  size_t n = 0;
  const size_t before = allocations();
  for (auto _ : state) {
    e.frame(dt);
    ++n;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(allocations() - before) / static_cast<double>(n);
}
}  // namespace velto::bench
