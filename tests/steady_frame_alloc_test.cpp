// Frames where nothing happens allocate nothing: a behaviour that polls by name for work it
// never finds (a search over tagged objects, then a call to itself later) and a call by name
// that repeats.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/class_builder.h"
#include "engine/engine.h"
#include "engine/log.h"

#if defined(__SANITIZE_ADDRESS__)
#define VELTO_COUNT_ALLOCATIONS 0  // the sanitizer owns operator new
#else
#define VELTO_COUNT_ALLOCATIONS 1
#endif

namespace {
std::atomic<size_t> gNews{0};  // stays 0 under the sanitizer, where the test is skipped
}

#if VELTO_COUNT_ALLOCATIONS
void* operator new(std::size_t n) {
  gNews.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif

using namespace velto;

namespace {

class Poller : public Behaviour<Poller> {
  VELTO_CLASS(Poller)
 public:
  int polls = 0, ticks = 0;
  std::vector<GameObject*> found;
  void onStart() override {
    invoke("LookForSomethingToDo", 0.1f);
    invokeRepeating("TickWithALongName", 0, 0.05f);
  }
  void LookForSomethingToDo() {
    ++polls;
    engine().findAllWithTag("Nothing", found);
    invoke("LookForSomethingToDo", 0.1f);
  }
  void TickWithALongName() { ++ticks; }
  static void reflect(ClassBuilder<Poller>& c) {
    c.op("LookForSomethingToDo", &Poller::LookForSomethingToDo).op("TickWithALongName", &Poller::TickWithALongName);
  }
};
VELTO_REGISTER(Poller)

TEST(SteadyFrames, PollingByNameAllocatesNothing) {
#if !VELTO_COUNT_ALLOCATIONS
  GTEST_SKIP() << "allocations are not counted under the sanitizer";
#else
  Engine e;
  e.log.toStderr = false;
  for (int i = 0; i < 8; ++i) e.create("Box " + std::to_string(i))->tag = "Box";
  auto* p = e.create("Poller")->add<Poller>();
  for (int i = 0; i < 60; ++i) e.frame(1.0 / 60);  // lists reach their size
  const size_t before = gNews.load();
  for (int i = 0; i < 600; ++i) e.frame(1.0 / 60);
  EXPECT_EQ(gNews.load() - before, 0u);
  EXPECT_GT(p->polls, 90);
  EXPECT_GT(p->ticks, 190);
#endif
}

}  // namespace
