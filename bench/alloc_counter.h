// Counts heap allocations in the benchmark binary so that benchmarks can report
// allocations per frame next to time.
#pragma once
#include <atomic>
#include <cstddef>

namespace velto::bench {
extern std::atomic<size_t> gAllocations;
inline size_t allocations() { return gAllocations.load(std::memory_order_relaxed); }
}  // namespace velto::bench
