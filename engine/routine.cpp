// The routine frame pool: one free list per 64-byte size class up to 4 KiB, per thread.
// Blocks are allocated one by one and kept when freed, so the pool only ever holds as many
// blocks of a class as were alive at once. Larger frames go to the heap.
#include "engine/routine.h"

#include <array>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VELTO_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VELTO_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define VELTO_POISON(p, n) ((void)(p), (void)(n))
#define VELTO_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace velto::detail {

namespace {

constexpr std::size_t kGrain = 64;
constexpr std::size_t kClasses = 64;  // up to 4 KiB

struct FreeBlock {
  FreeBlock* next;
};

struct FramePool {
  std::array<FreeBlock*, kClasses> heads{};
  bool alive = true;

  ~FramePool() {
    for (FreeBlock*& head : heads) {
      while (FreeBlock* b = head) {
        VELTO_UNPOISON(b, sizeof(FreeBlock));
        head = b->next;
        ::operator delete(b);
      }
    }
    alive = false;  // frames freed after this (thread teardown) go straight to the heap
  }
};

thread_local FramePool tPool;

std::size_t classOf(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }

}  // namespace

void* allocateRoutineFrame(std::size_t size) {
  const std::size_t k = classOf(size);
  if (k >= kClasses || !tPool.alive) return ::operator new(size);
  if (FreeBlock* b = tPool.heads[k]) {
    VELTO_UNPOISON(b, sizeof(FreeBlock));
    tPool.heads[k] = b->next;
    VELTO_UNPOISON(b, (k + 1) * kGrain);
    return b;
  }
  return ::operator new((k + 1) * kGrain);
}

void freeRoutineFrame(void* p, std::size_t size) noexcept {
  if (!p) return;
  const std::size_t k = classOf(size);
  if (k >= kClasses || !tPool.alive) {
    ::operator delete(p);
    return;
  }
  auto* b = static_cast<FreeBlock*>(p);
  b->next = tPool.heads[k];
  tPool.heads[k] = b;
  VELTO_POISON(b, (k + 1) * kGrain);  // a frame touched after its routine ended is caught
}

}  // namespace velto::detail
