// Per-frame physics cost: 500 trigger colliders (400 still cells in a grid, 100 wandering
// probes that cross them) and 100 overlap-box queries per frame, one physics step per frame.
// Reports allocations per frame (expected: 0) and contact call-backs per frame.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/alloc_counter.h"
#include "engine/class_builder.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/time.h"

using namespace velto;

namespace {

// Times whole engine frames over a scene built in code: still cells, Wander probes that move
// through them, and one Prober that queries around them. Contact call-backs add to this counter
// and query hits to Prober's total. Both are zeroed after the warm-up, so the reported averages
// cover the timed frames alone.
size_t gCallbacks = 0;

class Wander : public Behaviour<Wander> {
  VELTO_CLASS(Wander)
 public:
  float phase = 0;
  Vec3 origin{};
  void onFixedUpdate() override {
    // The position is computed from engine time, not accumulated, so a probe stays within 6 units
    // of its origin on x and z however long the run lasts.
    float t = static_cast<float>(engine().time.time) + phase;
    owner()->setPosition(origin + Vec3{std::sin(t) * 6, 0, std::cos(t * 0.7f) * 6});
  }
  void onTriggerEnter(Collider&) override { ++gCallbacks; }
  void onTriggerStay(Collider&) override { ++gCallbacks; }
  void onTriggerExit(Collider&) override { ++gCallbacks; }
};
VELTO_REGISTER(Wander)

// 100 neighbour queries a frame, like placed hexa stacks.
class Prober : public Behaviour<Prober> {
  VELTO_CLASS(Prober)
 public:
  std::vector<Collider*> found;
  size_t total = 0;
  void onUpdate() override {
    Physics& ph = engine().physics();
    for (int q = 0; q < 100; ++q) {
      // Query 37 is centred at x = 28, z = 12; the centres span 0 to 36, inside the cells' 0 to
      // 38.
      Vec3 c{static_cast<float>((q % 10) * 4), 0, static_cast<float>((q / 10) * 4)};
      ph.overlapBox(c, {1.2f, 0.5f, 1.2f}, Quat::identity(), layerBit(15), found);
      total += found.size();
    }
  }
};
VELTO_REGISTER(Prober)

void BM_PhysicsFrame(benchmark::State& state) {
  Engine e;
  e.log.toStderr = false;
  for (int i = 0; i < 400; ++i) {
    GameObject* cell = e.create("Cell");
    cell->setPosition({static_cast<float>((i % 20) * 2), 0, static_cast<float>((i / 20) * 2)});
    cell->setLayer(15);
    auto* c = cell->add<Collider>();
    c->size = {1, 0.3f, 1};
    c->isTrigger = true;
  }
  for (int i = 0; i < 100; ++i) {
    GameObject* probe = e.create("Probe");
    auto* w = probe->add<Wander>();
    // Different phases keep the probes from moving in step.
    w->phase = static_cast<float>(i) * 0.37f;
    w->origin = {static_cast<float>((i % 10) * 4), 0, static_cast<float>((i / 10) * 4)};
    auto* c = probe->add<Collider>();
    // Odd probes are spheres, even ones boxes; radius 0.4 and size 0.8 give both the same width.
    c->shape = i % 2 ? ColliderShape::Sphere : ColliderShape::Box;
    c->radius = 0.4f;
    c->size = {0.8f, 0.8f, 0.8f};
    c->isTrigger = true;
  }
  auto* prober = e.create("Prober")->add<Prober>();
  // Prober reuses this list for each query, so its room is made before allocations are counted.
  prober->found.reserve(64);
  for (int i = 0; i < 200; ++i) e.frame(0.02);  // warm-up: scratch lists reach their size
  size_t before = bench::allocations();
  size_t frames = 0;
  gCallbacks = 0;
  prober->total = 0;
  for (auto _ : state) {
    e.frame(0.02);
    ++frames;
  }
  double n = static_cast<double>(frames);
  state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(bench::allocations() - before) / n);
  state.counters["contact_callbacks_per_frame"] = static_cast<double>(gCallbacks) / n;
  state.counters["query_hits_per_frame"] = static_cast<double>(prober->total) / n;
}
BENCHMARK(BM_PhysicsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
