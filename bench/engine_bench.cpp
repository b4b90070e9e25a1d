// Per-frame cost of the engine core: 10,000 objects with one behaviour each, 1,000 running
// routines and 1,000 tweens. Reports allocations per frame (expected: 0).
#include <benchmark/benchmark.h>

#include "bench/alloc_counter.h"
#include "engine/class_builder.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/time.h"
#include "engine/tween.h"

using namespace velto;

namespace {

class Spinner : public Behaviour<Spinner> {
  VELTO_CLASS(Spinner)
 public:
  float speed = 30;
  // At the starting speed of 30 and a 1/60 s step, x moves by 30 / 60 * 0.001 = 0.0005 per frame.
  void onUpdate() override {
    Vec3 p = owner()->localPosition();
    p.x += speed * static_cast<float>(engine().time.deltaTime) * 0.001f;
    owner()->setLocalPosition(p);
  }
  // Never returns, so a started routine stays in the load for the whole run. Each pass flips the
  // sign of speed, which turns the drift in onUpdate back on itself.
  Routine pulse() {
    for (;;) {
      co_await waitSeconds(0.05);
      speed = -speed;
      co_await nextFrame();
    }
  }
  static void reflect(ClassBuilder<Spinner>& c) { c.field("speed", &Spinner::speed); }
};
VELTO_REGISTER(Spinner)

class Bouncer : public Behaviour<Bouncer> {
  VELTO_CLASS(Bouncer)
 public:
  void onUpdate() override {
    // Keeps 1 tween alive per object: a new one whenever the last ended.
    if (!engine().tweens.isActive(id)) {
      // up starts false, so the first tween goes to y = 1, the next to 0, and so on.
      up = !up;
      id = engine().tweens.moveLocal(owner(), up ? Vec3{0, 1, 0} : Vec3{0, 0, 0}, 0.5f).id();
    }
  }
  TweenId id;
  bool up = false;
};
VELTO_REGISTER(Bouncer)

void BM_EngineFrame(benchmark::State& state) {
  Engine e;
  e.log.toStderr = false;
  const int objects = static_cast<int>(state.range(0));
  for (int i = 0; i < objects; ++i) {
    GameObject* o = e.create("Obj");
    auto* s = o->add<Spinner>();
    // The two ranges must not overlap: with 10000 objects, 0-999 run pulse, 1000-1999 get a
    // Bouncer and the other 8000 only spin. An argument under 2000 shrinks the tween load.
    if (i < 1000) s->startRoutine(s->pulse());
    if (i >= 1000 && i < 2000) o->add<Bouncer>();
  }
  for (int i = 0; i < 120; ++i) e.frame(1.0 / 60);  // warm-up: vectors reach their steady size
  // Read after the warm-up, so creating the scene is not counted.
  size_t before = bench::allocations();
  size_t frames = 0;
  for (auto _ : state) {
    e.frame(1.0 / 60);
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(bench::allocations() - before) / static_cast<double>(frames));
  state.counters["routines"] = static_cast<double>(e.routineCount());
  state.counters["tweens"] = static_cast<double>(e.tweens.activeCount());
}
BENCHMARK(BM_EngineFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
