// Engine core: lifecycle order, routines, calls by name, tweens, destroy timing, template
// copies, scene loads.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/animation.h"
#include "engine/class_builder.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/rendering.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "engine/tween.h"

using namespace velto;

namespace {

constexpr double kDt = 1.0 / 60.0;

std::vector<std::string>* gTrace = nullptr;

class Tracer : public Behaviour<Tracer> {
  VELTO_CLASS(Tracer)
 public:
  std::string label = "t";
  Ref<GameObject> partner;
  Ref<Tracer> peer;
  int count = 0;
  void say(const std::string& s) { if (gTrace) gTrace->push_back(label + ":" + s); }
  void onCreate() override { say("create"); }
  void onEnable() override { say("enable"); }
  void onDisable() override { say("disable"); }
  void onStart() override { say("start"); }
  void onUpdate() override { if (count++ < 1) say("update"); }
  void onDestroy() override { say("destroy"); }
  void Ping() { say("ping"); }
  void Add(int n) { count += n; }
  static void reflect(ClassBuilder<Tracer>& c) {
    c.field("label", &Tracer::label).field("partner", &Tracer::partner).field("peer", &Tracer::peer)
     .field("count", &Tracer::count).op("Ping", &Tracer::Ping).op("Add", &Tracer::Add);
  }
};
VELTO_REGISTER(Tracer)

class Waiter : public Behaviour<Waiter> {
  VELTO_CLASS(Waiter)
 public:
  std::vector<double> stamps;
  bool spawnFrame = false;
  Routine run() {
    stamps.push_back(engine().time.time);
    co_await waitSeconds(0.05);
    stamps.push_back(engine().time.time);
    co_await nextFrame();
    stamps.push_back(engine().time.time);
    co_await waitSeconds(1.0);
    stamps.push_back(engine().time.time);
  }
  static void reflect(ClassBuilder<Waiter>&) {}
};
VELTO_REGISTER(Waiter)

struct EngineFixture : ::testing::Test {
  std::vector<std::string> trace;
  std::unique_ptr<Engine> e;
  void SetUp() override {
    gTrace = &trace;
    e = std::make_unique<Engine>();
    e->log.keep = true;
    e->log.toStderr = false;
  }
  void TearDown() override {
    e.reset();
    gTrace = nullptr;
  }
  void frames(int n) { for (int i = 0; i < n; ++i) e->frame(kDt); }
};

}  // namespace

TEST_F(EngineFixture, LifecycleOrderAcrossFramesAndDestroy) {
  GameObject* a = e->create("A");
  a->add<Tracer>()->label = "a";  // created live: onCreate runs before the label is set
  GameObject* hidden = e->create("H");
  hidden->setActive(false);
  hidden->add<Tracer>()->label = "h";
  EXPECT_EQ(trace, (std::vector<std::string>{"t:create", "t:enable"}));
  trace.clear();
  frames(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"a:start", "a:update"}));
  trace.clear();
  hidden->setActive(true);  // first shown: creation moments now
  EXPECT_EQ(trace, (std::vector<std::string>{"h:create", "h:enable"}));
  trace.clear();
  e->destroy(a);
  EXPECT_TRUE(trace.empty());  // destroyed at the end of the frame
  Ref<GameObject> ra(a);
  frames(1);
  EXPECT_FALSE(ra);
  EXPECT_EQ(trace, (std::vector<std::string>{"h:start", "h:update", "a:disable", "a:destroy"}));
}

TEST_F(EngineFixture, SceneBuilderSetsFieldsBeforeCreation) {
  SceneRegistry::add({"EngineTestScene", 900, [](Engine& en) {
                        auto* o = en.create("Root");
                        o->add<Tracer>()->label = "built";
                        auto* child = en.create("Child", o);
                        child->add<Tracer>()->label = "child";
                      }});
  ASSERT_TRUE(e->loadSceneNow("EngineTestScene"));
  EXPECT_EQ(trace, (std::vector<std::string>{"built:create", "built:enable", "child:create", "child:enable"}));
  EXPECT_EQ(e->activeSceneName(), "EngineTestScene");
  trace.clear();
  // A load by name takes effect at the end of the frame; the old scene runs that frame.
  e->loadScene("EngineTestScene");
  frames(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"built:start", "child:start", "built:update", "child:update",
                                             "built:disable", "child:disable", "built:destroy", "child:destroy",
                                             "built:create", "built:enable", "child:create", "child:enable"}));
  trace.clear();
  e->loadScene("No Such Scene");
  frames(1);
  EXPECT_TRUE(e->log.contains("scene \"No Such Scene\" does not exist; staying in \"EngineTestScene\""));
  EXPECT_EQ(e->activeSceneName(), "EngineTestScene");
}

TEST_F(EngineFixture, RoutineWaitsAndStops) {
  auto* w = e->create("W")->add<Waiter>();
  w->startRoutine(w->run());
  ASSERT_EQ(w->stamps.size(), 1u);  // ran to its first wait at once
  frames(2);
  EXPECT_EQ(w->stamps.size(), 1u);
  frames(1);  // 3 frames = 0.05 s
  ASSERT_EQ(w->stamps.size(), 2u);
  EXPECT_NEAR(w->stamps[1], 0.05, 1e-9);
  frames(1);
  ASSERT_EQ(w->stamps.size(), 3u);
  EXPECT_NEAR(w->stamps[2], 4 * kDt, 1e-9);
  // Hiding the object stops the routine for good.
  w->owner()->setActive(false);
  w->owner()->setActive(true);
  frames(120);
  EXPECT_EQ(w->stamps.size(), 3u);
  EXPECT_EQ(e->routineCount(), 0u);

  // Stop by handle; and a scaled-time wait stretches with the time scale.
  auto* w2 = e->create("W2")->add<Waiter>();
  RoutineHandle h = w2->startRoutine(w2->run());
  EXPECT_TRUE(e->isRunning(h));
  w2->stopRoutine(h);
  frames(10);
  EXPECT_EQ(w2->stamps.size(), 1u);
  EXPECT_FALSE(e->isRunning(h));
  e->time.timeScale = 0.5;
  auto* w3 = e->create("W3")->add<Waiter>();
  w3->startRoutine(w3->run());
  frames(5);
  EXPECT_EQ(w3->stamps.size(), 1u);
  frames(1);
  EXPECT_EQ(w3->stamps.size(), 2u);
}

TEST_F(EngineFixture, DestroyedOwnerFreesItsRoutines) {
  auto* w = e->create("W")->add<Waiter>();
  w->startRoutine(w->run());
  e->destroy(w->owner());
  frames(1);
  EXPECT_EQ(e->routineCount(), 0u);
  frames(100);  // nothing resumes into freed memory (checked under the sanitizers)
}

TEST_F(EngineFixture, CallsByNameRepeatAndCancel) {
  auto* t = e->create("T")->add<Tracer>();
  t->label = "t";
  trace.clear();
  t->invoke("Ping", 0.1f);
  EXPECT_TRUE(t->isInvoking("Ping"));
  frames(5);
  EXPECT_TRUE(trace.size() <= 2);  // start, update
  frames(1);
  EXPECT_EQ(trace.back(), "t:ping");
  EXPECT_FALSE(t->isInvoking("Ping"));
  trace.clear();
  t->invokeRepeating("Ping", 0, 0.5f);
  frames(61);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "t:ping"), 3);  // 0, 0.5, 1.0
  t->cancelInvoke("Ping");
  frames(60);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "t:ping"), 3);
  t->invoke("Nope", 0);
  EXPECT_TRUE(e->log.contains("invoke: Tracer has no operation \"Nope\""));
  EXPECT_TRUE(callOperation(*t, "Add", Json::array({"x"})).is_null());
  EXPECT_EQ(e->log.entries.back().level, LogLevel::Error);
}

TEST_F(EngineFixture, TweensEndExactlyAndCompleteOnce) {
  GameObject* o = e->create("O");
  int done = 0;
  e->tweens.jumpLocal(o, {.to = {2, 0, 4}, .power = 3, .jumps = 1, .duration = 0.2f}).onComplete([&] { ++done; });
  e->tweens.rotateLocal(o, {0, 270, 0}, 0.5f);  // the shortest way: -90 degrees
  frames(6);
  EXPECT_GT(o->localPosition().y, 0.5f);  // mid-jump
  frames(6);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(o->localPosition(), (Vec3{2, 0, 4}));
  frames(30);
  EXPECT_NEAR(o->localEulerAngles().y, 270, 1e-3);
  // A punch returns to the start scale; a scale tween ends at its target.
  e->tweens.punchScale(o, {.punch = {0.3f, 0.3f, 0.3f}, .duration = 0.3f, .vibrato = 8, .elasticity = 1});
  frames(30);
  EXPECT_EQ(o->localScale(), Vec3::one());
  GameObject* gone = e->create("Gone");
  int never = 0;
  e->tweens.scale(gone, {0, 0, 0}, 0.5f).onComplete([&] { ++never; });
  e->destroy(gone);
  frames(60);
  EXPECT_EQ(never, 0);  // a tween whose target is gone stops silently
  EXPECT_EQ(e->tweens.activeCount(), 0u);
  // Killing with complete jumps to the end and runs the completion.
  e->tweens.moveLocal(o, {9, 9, 9}, 5).onComplete([&] { ++done; });
  EXPECT_EQ(e->tweens.kill(o, TweenEnd::Complete), 1);
  EXPECT_EQ(o->localPosition(), (Vec3{9, 9, 9}));
  EXPECT_EQ(done, 2);
}

TEST_F(EngineFixture, JumpStartsFromPlacementAfterReparent) {
  // A tween made just before a re-parent starts from the new local position.
  GameObject* a = e->create("A");
  a->setPosition({10, 0, 0});
  GameObject* b = e->create("B");
  b->setPosition({0, 0, 0});
  GameObject* tile = e->create("Tile", b);
  tile->setLocalPosition({1, 0, 0});
  e->tweens.jumpLocal(tile, {.to = {0, 1, 0}, .power = 3, .jumps = 1, .duration = 0.2f});
  tile->setParent(a, true);
  EXPECT_EQ(tile->localPosition(), (Vec3{-9, 0, 0}));
  frames(1);
  EXPECT_LT(tile->localPosition().x, -7.0f);  // near its start, not near the old local (1, 0, 0)
}

TEST_F(EngineFixture, DelayedDestroyAndDanglingRefs) {
  GameObject* o = e->create("O");
  auto* t = o->add<Tracer>();
  Ref<Tracer> rt(t);
  e->destroy(o, 1.0f);
  frames(59);
  EXPECT_TRUE(rt);
  frames(1);
  EXPECT_FALSE(rt);
  EXPECT_EQ(rt.get(), nullptr);
  // Destroying a component alone leaves its object.
  GameObject* p = e->create("P");
  auto* c = p->add<Tracer>();
  e->destroy(c);
  frames(1);
  EXPECT_EQ(p->get<Tracer>(), nullptr);
}

TEST_F(EngineFixture, TemplateCopiesRemapInnerReferences) {
  GameObject* tmpl = e->createTemplate("Stack");
  auto* marker = new GameObject("unused");
  delete marker;
  GameObject* outside = e->create("Outside");
  auto* tt = tmpl->add<Tracer>();
  tt->label = "copy";
  tt->count = 7;
  GameObject* spawn = new GameObject("SpawnPoint");
  (void)spawn;
  delete spawn;
  // Build the template's child through the engine so it belongs to the template tree.
  GameObject* child = e->createTemplate("SpawnPoint");
  child->setParent(tmpl, false);
  child->setLocalPosition({0, 0.5f, 0});
  auto* ct = child->add<Tracer>();
  tt->partner = child;
  tt->peer = ct;
  ct->partner = outside;  // outside the template: kept as is
  trace.clear();
  GameObject* copy = e->instantiate(*tmpl, {3, 0, 0}, Quat::identity());
  EXPECT_EQ(trace, (std::vector<std::string>{"copy:create", "copy:enable", "t:create", "t:enable"}));
  auto* c = copy->get<Tracer>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->count, 7);
  ASSERT_TRUE(c->partner);
  EXPECT_EQ(c->partner.get(), copy->child(0));
  EXPECT_EQ(c->peer.get(), copy->child(0)->get<Tracer>());
  EXPECT_EQ(copy->child(0)->get<Tracer>()->partner.get(), outside);
  EXPECT_EQ(copy->child(0)->position(), (Vec3{3, 0.5f, 0}));
  // Under a parent keeping the template's local placement.
  tmpl->setLocalPosition({0, 2, 0});
  GameObject* under = e->instantiate(*tmpl, outside);
  outside->setPosition({1, 0, 0});
  EXPECT_EQ(under->position(), (Vec3{1, 2, 0}));
  EXPECT_EQ(copy->path(), "Stack");
  EXPECT_EQ(under->path(), "Outside/Stack");
  // Templates run no moments and are not found.
  EXPECT_EQ(e->findAll<Tracer>().size(), 4u);
}

TEST_F(EngineFixture, FindingAndPaths) {
  GameObject* row = e->create("Row");
  GameObject* c0 = e->create("Cell", row);
  GameObject* c1 = e->create("Cell", row);
  GameObject* c2 = e->create("Cell", row);
  c1->tag = "GroundTile";
  c2->tag = "GroundTile";
  c2->add<Tracer>()->setEnabled(false);
  EXPECT_EQ(c1->path(), "Row/Cell#1");
  EXPECT_EQ(e->findPath("Row/Cell#2"), c2);
  EXPECT_EQ(e->findPath("Row/Cell"), c0);
  EXPECT_EQ(e->findPath("Row/Cell#9"), nullptr);
  EXPECT_EQ(e->findWithTag("GroundTile"), c1);
  c1->setActive(false);
  EXPECT_EQ(e->findWithTag("GroundTile"), c2);
  EXPECT_EQ(e->findAll<Tracer>().size(), 1u);  // disabled still found
  row->setActive(false);
  EXPECT_EQ(e->findAll<Tracer>().size(), 0u);  // hidden objects are not
  e->dontDestroyOnLoad(row);
  EXPECT_EQ(c2->path(), "DontDestroy/Row/Cell#2");
  EXPECT_EQ(e->findPath("DontDestroy/Row/Cell#2"), c2);
}

TEST_F(EngineFixture, ReparentKeepsWorldPlacement) {
  GameObject* p = e->create("P");
  p->setPosition({5, 0, 0});
  p->setEulerAngles({0, 90, 0});
  p->setLocalScale({2, 2, 2});
  GameObject* o = e->create("O");
  o->setPosition({6, 1, 0});
  o->setParent(p, true);
  EXPECT_NEAR((o->position() - Vec3{6, 1, 0}).length(), 0, 1e-5);
  EXPECT_NEAR(o->lossyScale().x, 1, 1e-5);
  o->setParent(nullptr, false);
  EXPECT_EQ(o->parent(), &e->sceneRoot());
}

TEST_F(EngineFixture, SameSeedSameRun) {
  auto run = [](uint64_t seed) {
    Engine en(EngineConfig{.seed = seed});
    en.log.toStderr = false;
    std::vector<int> v;
    for (int i = 0; i < 20; ++i) v.push_back(en.random.range(0, 100));
    return v;
  };
  e.reset();
  EXPECT_EQ(run(7), run(7));
  EXPECT_NE(run(7), run(8));
  Random r(3);
  for (int i = 0; i < 1000; ++i) {
    int x = r.range(2, 5);
    EXPECT_TRUE(x >= 2 && x < 5);
    float f = r.range(0.0f, 1.0f);
    EXPECT_TRUE(f >= 0.0f && f <= 1.0f);
  }
  EXPECT_EQ(r.range(4, 4), 4);
}

TEST_F(EngineFixture, BlobShadowLiesBelowACarriedParentOnly) {
  GameObject* carried = e->create("Carried");
  GameObject* shadow = e->create("Shadow", carried);
  auto* disc = shadow->add<MeshRenderer>();
  auto* blob = shadow->add<BlobShadow>();
  blob->planeY = 0.3f;
  blob->minHeight = 1;
  carried->setPosition({2, 3, -1});
  frames(1);
  EXPECT_TRUE(disc->enabled());
  EXPECT_NEAR(distance(shadow->position(), Vec3{2, 0.3f, -1}), 0, 1e-5);
  carried->setPosition({2, 0.5f, -1});  // set down: no disc
  frames(1);
  EXPECT_FALSE(disc->enabled());
}

TEST_F(EngineFixture, AnimatorMotionsMoveOnlyThePicture) {
  using Kind = Animator::Motion::Kind;
  GameObject* door = e->create("Door");
  auto* an = door->add<Animator>();
  an->states = {"Idle", "Swing"};
  an->motions = {{.kind = Kind::Ease, .param = "Open", .offset = {0, 2, 0}, .rate = 2},
                 {.kind = Kind::Pulse, .param = "Swing", .offset = {4, 0, 0}, .rate = 1},
                 {.kind = Kind::Bob, .param = "Run", .offset = {0, 0, 1}, .rate = 10}};
  frames(1);
  EXPECT_EQ(an->motionOffset(e->time.time), Vec3{}) << "nothing set, nothing moves";
  an->setBool("Open", true);
  frames(15);  // a quarter of a second at 2 of the way a second: half open
  EXPECT_NEAR(an->motionOffset(0).y, 1.0f, 0.04f);
  frames(30);
  EXPECT_FLOAT_EQ(an->motionOffset(0).y, 2.0f) << "stays at its offset, no overshoot";
  an->setBool("Open", false);
  frames(60);
  EXPECT_FLOAT_EQ(an->motionOffset(0).y, 0.0f) << "and back";

  an->play("Swing");
  frames(30);  // half way through the pulse: at its full reach
  EXPECT_NEAR(an->motionOffset(0).x, 4.0f, 0.01f);
  frames(40);
  EXPECT_FLOAT_EQ(an->motionOffset(0).x, 0.0f) << "over once its seconds are past";

  an->setBool("Run", true);
  const double quarter = kPi / 2 / 10;  // the bob's peak
  EXPECT_NEAR(an->motionOffset(quarter).z, 1.0f, 1e-4f);
  EXPECT_NEAR(an->motionOffset(0).z, 0.0f, 1e-4f);
  EXPECT_EQ(door->position(), Vec3{}) << "the object itself never moved";
  an->setEnabled(false);
  EXPECT_EQ(an->motionOffset(quarter), Vec3{});
}

TEST(ClassRegistry, ListsEveryClassFromStartUpUnderItsOwnName) {
  // Each test runs in a process of its own: none of these has had an instance yet.
  for (const char* name : {"Waiter", "Body", "CharacterController", "NavAgent", "AdmobAdsManager", "Hexa_AudioManager",
                           "Zef_SpinPrize", "shop"}) {
    const ClassInfo* info = ClassRegistry::find(name);
    ASSERT_NE(info, nullptr) << name;
    EXPECT_EQ(info->name, name);
  }
  const auto all = ClassRegistry::all();
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](auto* a, auto* b) { return a->name < b->name; }));
}

namespace {
// A class that extends another concrete one: its components are in both classes' lists.
class LoudTracer : public Behaviour<LoudTracer, Tracer> {
  VELTO_CLASS(LoudTracer)
 public:
  LoudTracer() = default;
  LoudTracer(const LoudTracer&) = default;
};
VELTO_REGISTER(LoudTracer)
}  // namespace

TEST_F(EngineFixture, LiveListsFollowCreationAndFreeingByClass) {
  GameObject* a = e->create("A");
  auto* t1 = a->add<Tracer>();
  GameObject* b = e->create("B");
  auto* loud = b->add<LoudTracer>();
  auto* t2 = b->add<Tracer>();
  b->setActive(false);
  auto list = [](auto live) {
    std::vector<Component*> v;
    for (auto* c : live) v.push_back(c);
    return v;
  };
  // Hidden and disabled ones are live too; a base class's list holds the extending class's.
  EXPECT_EQ(list(e->live<Tracer>()), (std::vector<Component*>{t1, loud, t2}));
  EXPECT_EQ(list(e->live<LoudTracer>()), (std::vector<Component*>{loud}));
  // An object's first component of a class, the extending classes' included.
  EXPECT_EQ(b->get<Tracer>(), loud);
  EXPECT_EQ(b->get<LoudTracer>(), loud);
  EXPECT_EQ(a->get<LoudTracer>(), nullptr);
  EXPECT_EQ(a->get<Tracer>(), t1);
  EXPECT_EQ(e->findAll<Tracer>(), (std::vector<Tracer*>{t1}));  // findAll still keeps to shown objects
  b->setActive(true);
  EXPECT_EQ(e->findAll<Tracer>(), (std::vector<Tracer*>{t1, loud, t2}));
  EXPECT_EQ(e->findOne<LoudTracer>(), loud);

  e->destroy(loud);
  EXPECT_EQ(e->live<Tracer>().size(), 3u);  // until the end of the frame
  EXPECT_EQ(e->findAll<Tracer>(), (std::vector<Tracer*>{t1, t2}));
  frames(1);
  EXPECT_EQ(list(e->live<Tracer>()), (std::vector<Component*>{t1, t2}));
  EXPECT_TRUE(e->live<LoudTracer>().empty());
  GameObject* copy = e->instantiate(*b, {1, 0, 0}, Quat::identity());
  e->destroy(a);
  frames(1);
  EXPECT_EQ(list(e->live<Tracer>()), (std::vector<Component*>{t2, copy->get<Tracer>()}));
}

TEST_F(EngineFixture, OnlyStartedComponentsUpdateWhateverTheOrderTheyAreShownIn) {
  // Shown later, started later: the first-frame scan runs again for components enabled after it.
  GameObject* late = e->create("Late");
  late->setActive(false);
  late->add<Tracer>()->label = "late";
  e->create("Early")->add<Tracer>()->label = "early";
  frames(2);
  late->setActive(true);
  frames(1);
  late->get<Tracer>()->setEnabled(false);
  GameObject* third = e->create("Third");
  auto* t3 = third->add<Tracer>();
  t3->label = "third";
  t3->setEnabled(false);
  frames(1);
  t3->setEnabled(true);
  frames(1);
  // (creation runs at add, before the label is set)
  EXPECT_EQ(trace, (std::vector<std::string>{"t:create", "t:enable", "early:start", "early:update",
                                             "late:create", "late:enable", "late:start", "late:update",
                                             "late:disable", "t:create", "t:enable", "third:disable",
                                             "third:enable", "third:start", "third:update"}));
}

namespace {
// Per-frame moments by execution order: Stepper runs at the default order, the two that extend
// it name an earlier and a later one, and a class extending the later one inherits it.
class Stepper : public Behaviour<Stepper> {
  VELTO_CLASS(Stepper)
 public:
  std::string label;
  bool spawn = false;  // makes an early stepper in its first update
  void say(const char* moment) { if (gTrace) gTrace->push_back(label + ":" + moment); }
  void onFixedUpdate() override { say("fixed"); }
  void onUpdate() override;
  void onLateUpdate() override { say("late"); }
  static void reflect(ClassBuilder<Stepper>&) {}
};
VELTO_REGISTER(Stepper)
class InputStepper : public Behaviour<InputStepper, Stepper> {
  VELTO_CLASS(InputStepper)
 public:
  InputStepper() = default;
  InputStepper(const InputStepper&) = default;
  static void reflect(ClassBuilder<InputStepper>& c) { c.order(kOrderInput); }
};
VELTO_REGISTER(InputStepper)
class FollowStepper : public Behaviour<FollowStepper, Stepper> {
  VELTO_CLASS(FollowStepper)
 public:
  FollowStepper() = default;
  FollowStepper(const FollowStepper&) = default;
  static void reflect(ClassBuilder<FollowStepper>& c) { c.order(kOrderFollow); }
};
VELTO_REGISTER(FollowStepper)
class CameraStepper : public Behaviour<CameraStepper, FollowStepper> {
  VELTO_CLASS(CameraStepper)
 public:
  CameraStepper() = default;
  CameraStepper(const CameraStepper&) = default;
};
VELTO_REGISTER(CameraStepper)

void Stepper::onUpdate() {
  say("update");
  if (!spawn) return;
  spawn = false;
  gameObject().add<InputStepper>()->label = "spawned";
}
}  // namespace

TEST_F(EngineFixture, PerFrameMomentsRunByExecutionOrderThenCreation) {
  EXPECT_EQ(CameraStepper::staticInfo().order, kOrderFollow);
  EXPECT_EQ(Stepper::staticInfo().order, kOrderDefault);
  e->time.fixedDeltaTime = kDt;  // one physics step a frame
  // Created latest-runner first, so creation order alone would run them backwards.
  const std::pair<const char*, int> made[] = {{"camera", 3}, {"follow", 2}, {"a", 0}, {"input", 1}, {"b", 0}};
  for (auto [label, kind] : made) {
    GameObject* o = e->create(label);
    Stepper* s = kind == 0 ? o->add<Stepper>()
                 : kind == 1 ? static_cast<Stepper*>(o->add<InputStepper>())
                 : kind == 2 ? static_cast<Stepper*>(o->add<FollowStepper>())
                             : static_cast<Stepper*>(o->add<CameraStepper>());
    s->label = label;
  }
  e->find("a")->get<Stepper>()->spawn = true;
  frames(1);  // first frame: no one has started before the physics step
  trace.clear();
  frames(1);
  // The input stepper made during the first frame's updates starts in the second frame's
  // first-frame phase (after its physics step), then runs after the older input stepper; the
  // camera (which inherits its order) and the follower keep their creation order.
  std::vector<std::string> want;
  for (const char* moment : {"fixed", "update", "late"})
    for (const char* label : {"input", "spawned", "a", "b", "camera", "follow"})
      if (std::string(moment) != "fixed" || std::string(label) != "spawned")
        want.push_back(std::string(label) + ":" + moment);
  EXPECT_EQ(trace, want);
}
