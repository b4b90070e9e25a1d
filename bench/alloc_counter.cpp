#include "bench/alloc_counter.h"

#include <DetourAlloc.h>

#include <cstdlib>
#include <new>

namespace velto::bench {
std::atomic<size_t> gAllocations{0};
}

namespace {
void* counted(std::size_t n) {
  velto::bench::gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
// Detour takes its memory from malloc, past operator new: counted the same way (Bullet's
// comes from the engine's free lists, which take new blocks through operator new).
void* countedDetour(size_t n, dtAllocHint) { return counted(n); }
void plainFree(void* p) { std::free(p); }
const bool gHooked = [] {
  dtAllocSetCustom(countedDetour, plainFree);
  return true;
}();
}  // namespace

void* operator new(std::size_t n) {
  if (void* p = counted(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
