// Frames where nothing happens allocate nothing: a behaviour that polls by name for work it
// never finds (a search over tagged objects, then a call to itself later) and a call by name
// that repeats. Nor do frames that make objects as fast as they destroy them (goods with
// colliders, children and contacts), nor a state hash of the scene.
#include <gtest/gtest.h>

// This file replaces operator new with malloc; GCC, seeing both ends inlined, takes the
// replacement's free for a mismatched pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/class_builder.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/rendering.h"
#include "engine/widgets.h"
#include "engine/animation.h"
#include "engine/audio.h"

#if defined(__SANITIZE_ADDRESS__)
#define VELTO_COUNT_ALLOCATIONS 0  // the sanitizer owns operator new
#else
#define VELTO_COUNT_ALLOCATIONS 1
#endif

namespace {
std::atomic<size_t> gNews{0};  // stays 0 under the sanitizer, where the test is skipped
[[maybe_unused]] uint64_t hashes = 0;  // keeps the hashes computed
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

// Counts the goods that land in it.
class Catcher : public Behaviour<Catcher> {
  VELTO_CLASS(Catcher)
 public:
  int caught = 0;
  void onTriggerEnter(Collider&) override { ++caught; }
  static void reflect(ClassBuilder<Catcher>&) {}
};
VELTO_REGISTER(Catcher)

TEST(SteadyFrames, ObjectsMadeAsFastAsTheyGoAllocateNothing) {
#if !VELTO_COUNT_ALLOCATIONS
  GTEST_SKIP() << "allocations are not counted under the sanitizer";
#else
  Engine e;
  e.log.toStderr = false;
  GameObject* bin = e.create("Bin");
  bin->add<Collider>(ColliderDef{.size = {4, 4, 4}, .isTrigger = true});
  bin->add<Catcher>();
  // A good: a box with a child sphere, a look on both, as spawners copy them.
  GameObject* good = e.createTemplate("Good");
  good->add<MeshRenderer>();
  good->add<Collider>(ColliderDef{.isTrigger = true});
  GameObject* lid = e.create("Lid", good);
  lid->add<MeshRenderer>();
  lid->add<Collider>(ColliderDef{.shape = ColliderShape::Sphere, .center = {0, 1, 0}, .radius = 0.3f});
  std::vector<GameObject*> made;
  made.reserve(64);
  auto run = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      made.push_back(e.instantiate(*good, {0.1f * static_cast<float>(i % 7), 0, 0}, Quat::identity()));
      if (made.size() > 30) {  // each lives half a second
        e.destroy(made.front());
        made.erase(made.begin());
      }
      e.frame(1.0 / 60);
      hashes ^= e.stateHash();
    }
  };
  run(240);  // the free lists and the physics world reach their size
  const size_t before = gNews.load();
  const int caught = bin->get<Catcher>()->caught;
  run(600);
  EXPECT_EQ(gNews.load() - before, 0u);
  // Both colliders of every good made in the window enter the bin (give or take the goods
  // still on their way at either end).
  EXPECT_NEAR(bin->get<Catcher>()->caught - caught, 600 * 2, 4);
#endif
}

// People learn their parameters as they go ("Run" when they first walk, "Carry" at a shelf):
// the first set of each must not allocate, nor may a trigger's transition.
TEST(SteadyFrames, AnAnimatorsFirstParametersAllocateNothing) {
#if !VELTO_COUNT_ALLOCATIONS
  GTEST_SKIP() << "allocations are not counted under the sanitizer";
#else
  Engine e;
  e.log.toStderr = false;
  auto* a = e.create("Person")->add<Animator>();
  a->states = {"Idle", "Run", "Wave"};
  a->transitions = {{"", "Wave", "Wave"}};
  e.frame(1.0 / 60);
  const size_t before = gNews.load();
  a->setBool("Run", true);
  a->setBool("Carry", true);
  a->setBool("Dressing", false);
  a->setTrigger("Wave");
  e.frame(1.0 / 60);
  EXPECT_EQ(gNews.load() - before, 0u);
  EXPECT_EQ(a->state, "Wave");
  EXPECT_FALSE(a->getBool("Wave")) << "the move consumed the trigger";
  // Past the ones kept in the animator, parameters still work.
  a->setBool("Fifth", true);
  a->setBool("Sixth", true);
  a->setBool("Carry", false);
  EXPECT_TRUE(a->getBool("Run"));
  EXPECT_FALSE(a->getBool("Carry"));
  EXPECT_FALSE(a->getBool("Dressing"));
  EXPECT_TRUE(a->getBool("Fifth"));
  EXPECT_TRUE(a->getBool("Sixth"));
  EXPECT_FALSE(a->getBool("Never"));
#endif
}

}  // namespace
