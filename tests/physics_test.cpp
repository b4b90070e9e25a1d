// Physics: trigger contacts (enter / stay / exit, leaving by disable, hide and destroy),
// bodies, overlap queries, the character controller, pointer events and camera conversion.
#include <gtest/gtest.h>

#include <functional>

#include "engine/class_builder.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/rendering.h"
#include "engine/time.h"

using namespace velto;

namespace {

constexpr double kStep = 0.02;  // one physics step per frame

struct Ev {
  char kind;  // 'e'nter, 's'tay, 'x' exit, 'd'own, 'g' drag, 'u'p
  std::string other;
  uint64_t frame;
};

// Records every call-back; optionally hides or destroys the other side on enter.
class Rec : public Behaviour<Rec> {
  VELTO_CLASS(Rec)
 public:
  enum Action { None, HideOther, DestroyOther };
  int onEnter = None;
  std::vector<Ev> events;
  void add(char k, const std::string& o) { events.push_back({k, o, engine().time.frameCount}); }
  void onTriggerEnter(Collider& c) override {
    add('e', c.owner()->name);
    if (onEnter == HideOther) c.owner()->setActive(false);
    if (onEnter == DestroyOther) engine().destroy(c.owner());
  }
  void onTriggerStay(Collider& c) override { add('s', c.owner()->name); }
  void onTriggerExit(Collider& c) override { add('x', c.owner()->name); }
  void onPointerDown() override { add('d', ""); }
  void onPointerDrag() override { add('g', ""); }
  void onPointerUp() override { add('u', ""); }
  std::string kinds() const {
    std::string s;
    for (auto& e : events) s += e.kind;
    return s;
  }
};
VELTO_REGISTER(Rec)

class Mover : public Behaviour<Mover> {
  VELTO_CLASS(Mover)
 public:
  Vec3 velocity{};
  void onFixedUpdate() override {
    owner()->setPosition(owner()->position() + velocity * static_cast<float>(engine().time.fixedDeltaTime));
  }
};
VELTO_REGISTER(Mover)

struct PhysicsTest : ::testing::Test {
  std::unique_ptr<Engine> e;
  void SetUp() override { fresh(); }
  void fresh() {
    e.reset();
    e = std::make_unique<Engine>();
    e->log.toStderr = false;
  }
  void frames(int n, double dt = kStep) {
    for (int i = 0; i < n; ++i) e->frame(dt);
  }
  Collider* box(const char* name, Vec3 pos, Vec3 size, bool trigger, GameObject* parent = nullptr) {
    GameObject* o = e->create(name, parent);
    o->setPosition(pos);
    auto* c = o->add<Collider>();
    c->size = size;
    c->isTrigger = trigger;
    return c;
  }
};

}  // namespace

TEST_F(PhysicsTest, MovingTriggerPassingABoxEntersStaysEveryStepAndExitsOnce) {
  Collider* wall = box("Wall", {0, 0, 0}, {1, 1, 1}, false);
  auto* wallRec = wall->owner()->add<Rec>();
  Collider* t = box("Probe", {-3, 0, 0}, {1, 1, 1}, true);
  t->owner()->add<Mover>()->velocity = {5, 0, 0};  // 0.1 per step
  auto* rec = t->owner()->add<Rec>();
  frames(60);
  std::string k = rec->kinds();
  ASSERT_GE(k.size(), 3u);
  EXPECT_EQ(k.front(), 'e');
  EXPECT_EQ(k.back(), 'x');
  EXPECT_EQ(k.substr(1, k.size() - 2), std::string(k.size() - 2, 's'));
  // Overlapping while |x| <= 1: about 20 steps, one call-back each, no gaps.
  EXPECT_NEAR(static_cast<int>(k.size()), 21, 2);
  for (size_t i = 1; i < rec->events.size(); ++i) EXPECT_EQ(rec->events[i].frame, rec->events[i - 1].frame + 1);
  for (auto& ev : rec->events) EXPECT_EQ(ev.other, "Wall");
  // The solid side hears the same story with the trigger as argument.
  EXPECT_EQ(wallRec->kinds(), k);
  EXPECT_EQ(wallRec->events.front().other, "Probe");
}

TEST_F(PhysicsTest, LeavingByDisableHideOrDestroyExitsBothSidesOnce) {
  enum Way { DisableCollider, HideObject, HideParent, DestroyObject, DestroyCollider, HideInCallback, DestroyInCallback };
  for (Way way : {DisableCollider, HideObject, HideParent, DestroyObject, DestroyCollider, HideInCallback,
                  DestroyInCallback}) {
    SCOPED_TRACE(way);
    fresh();
    GameObject* root = e->create("Root");
    Collider* item = box("Item", {0, 0, 0}, {1, 1, 1}, false, root);
    auto* itemRec = item->owner()->add<Rec>();
    Ref<Rec> itemRef = itemRec;
    Collider* zone = box("Zone", {0.5f, 0, 0}, {1, 1, 1}, true);
    auto* zoneRec = zone->owner()->add<Rec>();
    if (way == HideInCallback) zoneRec->onEnter = Rec::HideOther;
    if (way == DestroyInCallback) zoneRec->onEnter = Rec::DestroyOther;
    frames(2);
    switch (way) {
      case DisableCollider: item->setEnabled(false); break;
      case HideObject: item->owner()->setActive(false); break;
      case HideParent: root->setActive(false); break;
      case DestroyObject: e->destroy(item->owner()); break;
      case DestroyCollider: e->destroy(item); break;
      default: break;
    }
    frames(3);
    // Disable and hide leave at once; a destroy at the end of the frame (after its step).
    std::string expect = (way == HideInCallback || way == DestroyInCallback) ? "ex"
                         : (way == DestroyObject || way == DestroyCollider) ? "essx"
                                                                             : "esx";
    EXPECT_EQ(zoneRec->kinds(), expect);
    for (auto& ev : zoneRec->events) EXPECT_EQ(ev.other, "Item");
    // The leaving side hears its exit too unless its behaviours are being destroyed.
    bool itemGone = way == DestroyObject || way == DestroyInCallback;
    if (!itemGone) {
      ASSERT_TRUE(itemRef.get());
      EXPECT_EQ(itemRef->kinds(), expect);
    }
    if (way == DisableCollider) {  // coming back begins a new contact
      item->setEnabled(true);
      frames(1);
      EXPECT_EQ(zoneRec->kinds(), "esxe");
    }
  }
}

TEST_F(PhysicsTest, OverlapBoxKeepsTheMaskedLayersInCreationOrder) {
  struct Placed { const char* name; Vec3 pos; int layer; bool trigger; };
  const Placed placed[] = {{"A15", {0.9f, 0, 0}, 15, false}, {"B0", {0, 0, 0}, 0, false},
                           {"C15t", {-0.9f, 0, 0}, 15, true}, {"D3", {0, 0, 0.9f}, 3, false},
                           {"E15far", {3, 0, 0}, 15, false}};
  for (auto& p : placed) box(p.name, p.pos, {0.5f, 0.5f, 0.5f}, p.trigger)->owner()->setLayer(p.layer);
  auto names = [&](uint32_t mask, Quat rot = Quat::identity(), Vec3 half = {0.7f, 0.5f, 0.7f}) {
    std::string s;
    for (Collider* c : e->physics().overlapBox({0, 0, 0}, half, rot, mask)) s += c->owner()->name + " ";
    return s;
  };
  EXPECT_EQ(names(layerBit(15)), "A15 C15t ");
  EXPECT_EQ(names(layerBit(15) | layerBit(3)), "A15 C15t D3 ");
  EXPECT_EQ(names(~0u), "A15 B0 C15t D3 ");
  EXPECT_EQ(names(layerBit(7)), "");
  // A thin box turned 90 degrees reaches along z instead of x.
  EXPECT_EQ(names(~0u, Quat::identity(), {1, 0.2f, 0.1f}), "A15 B0 C15t ");
  EXPECT_EQ(names(~0u, Quat::euler({0, 90, 0}), {1, 0.2f, 0.1f}), "B0 D3 ");
  // Queries follow objects moved since the last step.
  e->find("E15far")->setPosition({0.5f, 0, -0.5f});
  e->frame(kStep);
  EXPECT_EQ(names(layerBit(15)), "A15 C15t E15far ");
  // The ray finds the nearest, triggers optional.
  auto hit = e->physics().raycast({-5, 0, 0}, {1, 0, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->owner()->name, "C15t");
  EXPECT_NEAR(hit->distance, 5 - 0.9f - 0.25f, 1e-3);
  hit = e->physics().raycast({-5, 0, 0}, {1, 0, 0}, {.maxDistance = 100, .hitTriggers = false});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->owner()->name, "B0");
  EXPECT_NEAR(hit->normal.x, -1, 1e-3);
}

TEST_F(PhysicsTest, ARepeatedOverlapQuerySeesEveryChangeOfWhatItFinds) {
  // The same query every frame keeps its answers while nothing changes; each change of a
  // collider it tested must show in the next frame's answer. The query box is turned 45
  // degrees, so the collider stays within its bounds on the diagonal while touching or not.
  Collider* c = box("C", {0.7f, 0, 0.7f}, {0.5f, 0.5f, 0.5f}, false);
  box("Still", {-0.9f, 0, 0}, {0.5f, 0.5f, 0.5f}, true);
  Ref<Collider> ref = c;
  auto query = [&] {
    e->frame(kStep);
    std::string s;
    for (Collider* f : e->physics().overlapBox({0, 0, 0}, {0.7f, 0.5f, 0.7f}, Quat::euler({0, 45, 0}), ~0u))
      s += f->owner()->name + " ";
    return s;
  };
  struct Step { const char* what; std::function<void()> change; const char* found; };
  const Step steps[] = {
      {"at rest", [] {}, "C Still "},
      {"moved off the box", [&] { ref->owner()->setPosition({0.78f, 0, 0.78f}); }, "Still "},
      {"grown back in", [&] { ref->size = {0.7f, 0.5f, 0.7f}; }, "C Still "},
      {"disabled", [&] { ref->setEnabled(false); }, "Still "},
      {"enabled", [&] { ref->setEnabled(true); }, "C Still "},
      {"a small sphere now", [&] { ref->shape = ColliderShape::Sphere; ref->radius = 0.2f; }, "Still "},
      {"its parent moved it in", [&] {
         GameObject* p = e->create("P");
         p->setPosition({-0.2f, 0, -0.2f});
         ref->owner()->setParent(p, false);
       }, "C Still "},
      {"destroyed", [&] { e->destroy(ref->owner()); }, "Still "},
      {"another in its place", [&] { box("D", {0.7f, 0, 0.7f}, {0.5f, 0.5f, 0.5f}, false); }, "Still D "},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    st.change();
    EXPECT_EQ(query(), st.found);
    EXPECT_EQ(query(), st.found) << "and the frame after";
  }
}

TEST_F(PhysicsTest, ShapesTouchExactlyWhereTheyMeet) {
  // Pairs just touching and just apart, for every pair of shapes; the turned boxes meet
  // corner to face and edge to edge. A 1 cm gap is apart.
  struct Shape {
    ColliderShape kind;
    Vec3 pos;
    Quat rot = Quat::identity();
    Vec3 size{1, 1, 1};
    float radius = 0.5f, height = 2;
  };
  struct Case {
    const char* name;
    Shape a, b;
    bool touch;
  };
  const auto B = ColliderShape::Box, S = ColliderShape::Sphere, C = ColliderShape::Capsule;
  const float corner = 0.70711f;  // half diagonal of a unit square
  const Quat y45 = Quat::euler({0, 45, 0}), z45 = Quat::euler({0, 0, 45}), z90 = Quat::euler({0, 0, 90});
  const Case cases[] = {
      {"boxes face to face", {B, {}}, {B, {1, 0, 0}}, true},
      {"boxes 1 cm apart", {B, {}}, {B, {1.01f, 0, 0}}, false},
      {"turned box, corner in the face", {B, {}}, {B, {0.5f + corner - 0.005f, 0, 0}, y45}, true},
      {"turned box, corner short of the face", {B, {}}, {B, {0.5f + corner + 0.01f, 0, 0}, y45}, false},
      {"crossed edges meeting", {B, {}, z45}, {B, {2 * corner - 0.005f, 0, 0}, y45}, true},
      {"crossed edges apart", {B, {}, z45}, {B, {2 * corner + 0.01f, 0, 0}, y45}, false},
      {"turned boxes deep in each other",
       {B, {0.82779f, -1.565087f, 1.884736f}, {0.216022f, 0.716011f, -0.61667f, 0.245726f}, {0.938542f, 1.925284f, 0.34627f}},
       {B, {0.778522f, -1.162698f, -0.042756f}, {0.511457f, 0.589637f, 0.143496f, 0.608398f}, {1.768444f, 1.395682f, 1.620398f}},
       true},
      {"sphere at the box corner", {B, {}}, {S, {0.67f, 0.67f, 0.67f}, {}, {}, 0.3f}, true},
      {"sphere off the box corner", {B, {}}, {S, {0.675f, 0.675f, 0.675f}, {}, {}, 0.3f}, false},
      {"spheres meeting", {S, {}}, {S, {1, 0, 0}}, true},
      {"spheres 1 cm apart", {S, {}}, {S, {1.01f, 0, 0}}, false},
      {"crossed capsules meeting", {C, {}, {}, {}, 0.2f}, {C, {0, 0, 0.4f}, z90, {}, 0.2f}, true},
      {"crossed capsules apart", {C, {}, {}, {}, 0.2f}, {C, {0, 0, 0.41f}, z90, {}, 0.2f}, false},
      {"sphere on the capsule's cap", {C, {}, {}, {}, 0.2f}, {S, {0, 1.3f, 0}, {}, {}, 0.3f}, true},
      {"sphere above the capsule's cap", {C, {}, {}, {}, 0.2f}, {S, {0, 1.31f, 0}, {}, {}, 0.3f}, false},
      {"capsule against a box", {B, {}}, {C, {0.7f, 0, 0}, {}, {}, 0.2f}, true},
      {"capsule off a box", {B, {}}, {C, {0.71f, 0, 0}, {}, {}, 0.2f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    Rec* rec = nullptr;
    for (const Shape* sh : {&c.a, &c.b}) {
      GameObject* o = e->create(sh == &c.a ? "A" : "B");
      o->setPosition(sh->pos);
      o->setRotation(sh->rot);
      auto* col = o->add<Collider>();
      col->shape = sh->kind;
      col->size = sh->size;
      col->radius = sh->radius;
      col->height = sh->height;
      col->isTrigger = sh == &c.b;
      if (sh == &c.b) rec = o->add<Rec>();
    }
    frames(1);
    EXPECT_EQ(rec->kinds(), c.touch ? "e" : "");
  }
}

TEST_F(PhysicsTest, ChildCollidersReportToTheirBody) {
  GameObject* body = e->create("Body");
  body->add<Body>();
  auto* bodyRec = body->add<Rec>();
  GameObject* mid = e->create("Mid", body);
  Collider* part = box("Part", {0, 0, 0}, {1, 1, 1}, false, mid);
  auto* partRec = part->owner()->add<Rec>();
  auto* midRec = mid->add<Rec>();
  box("Shell", {0, 0, 0}, {2, 2, 2}, true, body);  // the body's own trigger never meets its parts
  Collider* zone = box("Zone", {0.8f, 0, 0}, {1, 1, 1}, true);
  auto* zoneRec = zone->owner()->add<Rec>();
  frames(1);
  EXPECT_EQ(partRec->kinds(), "e");
  EXPECT_EQ(partRec->events[0].other, "Zone");
  EXPECT_EQ(bodyRec->kinds(), "ee");  // from Part and from Shell, both touching Zone
  EXPECT_EQ(midRec->kinds(), "");     // in between, neither collider's object nor the body
  ASSERT_EQ(zoneRec->kinds(), "ee");
  EXPECT_EQ(zoneRec->events[0].other, "Part");  // the other collider itself, in registration order
  EXPECT_EQ(zoneRec->events[1].other, "Shell");
}

TEST_F(PhysicsTest, CapsuleSlidesAlongAnAngledWallAndWalksThroughTriggers) {
  box("Floor", {0, -0.5f, 0}, {40, 1, 40}, false);
  box("Wall", {2, 1, 0}, {0.2f, 2, 40}, false);  // inner face at x = 1.9
  Collider* zone = box("Zone", {1, 1.1f, 4}, {1, 2, 1}, true);  // clear of the floor
  auto* zoneRec = zone->owner()->add<Rec>();
  GameObject* avatar = e->create("Avatar");
  auto* cc = avatar->add<CharacterController>();
  EXPECT_EQ(avatar->get<Collider>(), cc);
  const Vec3 dir = Vec3{1, -0.2f, 1}.normalized();
  const float speed = 5;
  for (int i = 0; i < 90; ++i) {
    cc->move(dir * speed * static_cast<float>(kStep));
    e->frame(kStep);
    ASSERT_LE(avatar->position().x, 1.9f - 0.5f + 1e-3f) << "through the wall at frame " << i;
    ASSERT_GE(avatar->position().y, -1e-3f) << "through the floor at frame " << i;
  }
  Vec3 p = avatar->position();
  EXPECT_NEAR(p.x, 1.4f, 0.05f);  // pressed against the wall
  EXPECT_GT(p.z, 5.5f);           // slid most of the way along it
  EXPECT_TRUE(cc->isGrounded);
  ASSERT_GE(zoneRec->events.size(), 3u);
  EXPECT_EQ(zoneRec->kinds().front(), 'e');
  EXPECT_EQ(zoneRec->kinds().back(), 'x');
  EXPECT_EQ(zoneRec->events[0].other, "Avatar");
  // A fast step into a thin wall stops at it rather than passing through.
  avatar->setPosition({0, 0, 0});
  cc->move({3, 0, 0});
  EXPECT_LE(avatar->position().x, 1.4f + 1e-3f);
  EXPECT_GT(avatar->position().x, 1.3f);
}

TEST_F(PhysicsTest, PressDragReleaseReachesThePressedObjectWherever) {
  GameObject* camObj = e->create("Camera");
  camObj->setPosition({0, 10, 0});
  camObj->setEulerAngles({90, 0, 0});  // looking down
  Camera* cam = camObj->add<Camera>();
  GameObject* stack = e->create("Stack");
  stack->add<Body>();
  auto* stackRec = stack->add<Rec>();
  Collider* part = box("Part", {0, 0, 0}, {1, 1, 1}, true, stack);
  auto* partRec = part->owner()->add<Rec>();
  Collider* other = box("Other", {3, 0, 0}, {1, 1, 1}, false);
  auto* otherRec = other->owner()->add<Rec>();
  auto at = [&](Vec3 w) { Vec3 s = cam->worldToScreen(w, e->screenSize); return Vec2{s.x, s.y}; };
  auto pointer = [&](Input::PointerAction a, Vec2 p) {
    e->input.queuePointer(a, p.x, p.y);
    e->frame(kStep);
  };
  pointer(Input::PointerAction::Down, at({0, 0, 0}));
  pointer(Input::PointerAction::Move, at({3, 0, 0}));  // leaves the object: still dragged
  pointer(Input::PointerAction::Move, at({6, 0, 0}));
  pointer(Input::PointerAction::Up, at({3, 0, 0}));    // released over another collider
  EXPECT_EQ(partRec->kinds(), "dggu");
  EXPECT_EQ(stackRec->kinds(), "dggu");
  EXPECT_EQ(otherRec->kinds(), "");
  frames(2);
  EXPECT_EQ(partRec->kinds(), "dggu");
  // A press on empty ground reaches nobody; one the interface took neither.
  pointer(Input::PointerAction::Down, at({-4, 0, -4}));
  pointer(Input::PointerAction::Up, at({0, 0, 0}));
  e->input.queuePointer(Input::PointerAction::Down, at({0, 0, 0}).x, at({0, 0, 0}).y);
  e->input.beginFrame();
  e->physics().pointerEvents(true);
  EXPECT_EQ(partRec->kinds(), "dggu");
  EXPECT_EQ(otherRec->kinds(), "");
}

TEST_F(PhysicsTest, CameraWorldToScreenAndBackAreInverses) {
  struct Case { bool ortho; Vec3 pos; Vec3 euler; Vec2 screen; };
  const Case cases[] = {{false, {0, 8, -6}, {50, 0, 0}, {540, 960}},
                        {false, {3, 2, 1}, {10, 35, 5}, {1920, 1080}},
                        {true, {0, 10, 0}, {90, 0, 0}, {540, 960}},
                        {true, {-2, 5, -7}, {30, -20, 0}, {800, 600}}};
  const Vec3 points[] = {{0, 0, 0}, {1.5f, -0.5f, 2}, {-3, 1, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ortho ? "orthographic" : "perspective");
    fresh();
    GameObject* o = e->create("Cam");
    o->setPosition(c.pos);
    o->setEulerAngles(c.euler);
    auto* cam = o->add<Camera>();
    cam->orthographic = c.ortho;
    for (Vec3 w : points) {
      Vec3 s = cam->worldToScreen(w, c.screen);
      Vec3 back = cam->screenToWorld(s, c.screen);
      EXPECT_NEAR(distance(back, w), 0, 1e-3f);
      Vec3 s2 = cam->worldToScreen(back, c.screen);
      EXPECT_NEAR(s2.x, s.x, 1e-2f);
      EXPECT_NEAR(s2.y, s.y, 1e-2f);
      EXPECT_NEAR(s2.z, s.z, 1e-3f);
    }
    // The screen centre at any depth lies on the camera's forward axis.
    Vec3 mid = cam->screenToWorld({c.screen.x / 2, c.screen.y / 2, 4}, c.screen);
    EXPECT_NEAR(distance(mid, c.pos + o->forward() * 4), 0, 1e-3f);
  }
}

TEST_F(PhysicsTest, ACopyOfALiveColliderRegistersAsANewOne) {
  Collider* a = box("A", {0, 0, 0}, {1, 1, 1}, false);
  frames(1);
  Collider* b = e->instantiate(*a->owner(), {5, 0, 0}, Quat::identity())->get<Collider>();
  frames(1);
  EXPECT_GT(a->registration(), 0u);
  EXPECT_GT(b->registration(), a->registration());
  e->destroy(a->owner());
  frames(1);
  auto hit = e->physics().raycast({0, 0, -5}, {0, 0, 1});
  EXPECT_FALSE(hit);
  hit = e->physics().raycast({5, 0, -5}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, b);
}

TEST_F(PhysicsTest, LayersSetApartMakeNoContactsAndJoinAgainWhenAllowed) {
  Collider* a = box("A", {0, 0, 0}, {1, 1, 1}, true);
  Collider* b = box("B", {0.5f, 0, 0}, {1, 1, 1}, true);
  Collider* c = box("C", {-0.5f, 0, 0}, {1, 1, 1}, false);
  a->owner()->setLayer(8);
  b->owner()->setLayer(8);
  auto* ra = a->owner()->add<Rec>();
  auto* rb = b->owner()->add<Rec>();
  e->physics().setLayersTouch(8, 8, false);
  EXPECT_FALSE(e->physics().layersTouch(8, 8));
  EXPECT_TRUE(e->physics().layersTouch(8, 0));
  frames(1);
  EXPECT_EQ(ra->kinds(), "e");
  EXPECT_EQ(ra->events[0].other, "C");
  EXPECT_EQ(rb->kinds(), "e");  // C reaches B too: B's box touches C's face
  e->physics().setLayersTouch(8, 8, true);
  frames(1);
  EXPECT_EQ(ra->kinds(), "ees");  // enters before stays
  EXPECT_EQ(ra->events[1].other, "B");
  e->physics().setLayersTouch(8, 8, false);  // while they touch: the pair ends with its exits
  frames(1);
  EXPECT_EQ(ra->kinds(), "eesxs");
  EXPECT_EQ(rb->kinds(), "eesxs");
  b->owner()->setLayer(3);  // a layer that touches 8 again
  frames(1);
  EXPECT_EQ(ra->kinds(), "eesxses");
  e->physics().setLayersTouch(40, 1, false);  // not a layer: an error line, nothing changes
  EXPECT_TRUE(e->physics().layersTouch(1, 1));
  (void)c;
}

TEST_F(PhysicsTest, APairBeginsWhenEitherSideHasABehaviourThatHandlesContacts) {
  Collider* zone = box("Zone", {0, 0, 0}, {1, 1, 1}, true);
  GameObject* carrier = e->create("Carrier");
  carrier->add<Body>();
  Collider* part = box("Part", {0.5f, 0, 0}, {1, 1, 1}, false, carrier);
  frames(3);  // nothing on either side listens: nothing to report
  auto* carrierRec = carrier->add<Rec>();  // its body now listens for the part
  frames(2);
  EXPECT_EQ(carrierRec->kinds(), "es");  // an enter first, not a stay
  EXPECT_EQ(carrierRec->events[0].other, "Zone");
  auto* zoneRec = zone->owner()->add<Rec>();
  frames(1);
  EXPECT_EQ(zoneRec->kinds(), "s");  // the pair was there already
  e->destroy(carrierRec);
  e->destroy(zoneRec);
  frames(2);  // a step with nobody listening ends the pair
  auto* again = part->owner()->add<Rec>();
  frames(1);
  EXPECT_EQ(again->kinds(), "e");
}

TEST_F(PhysicsTest, CollidersFollowEveryKindOfChangeToWhatPlacesThem) {
  Collider* zone = box("Zone", {0, 0, 0}, {1, 1, 1}, true);
  auto* rec = zone->owner()->add<Rec>();
  GameObject* root = e->create("Root");
  GameObject* mid = e->create("Mid", root);
  Collider* far = box("Far", {5, 0, 0}, {1, 1, 1}, false, mid);
  frames(1);
  EXPECT_EQ(rec->kinds(), "");
  root->setPosition({-4, 0, 0});  // a grandparent moves
  frames(1);
  EXPECT_EQ(rec->kinds(), "e");
  mid->setLocalScale({0.1f, 1, 1});  // a parent shrinks: the child's centre moves in to x = -3.5
  frames(1);
  EXPECT_EQ(rec->kinds(), "ex");
  far->size = {80, 1, 1};  // a field of the collider itself, nothing moved
  frames(1);
  EXPECT_EQ(rec->kinds(), "exe");
  far->owner()->setParent(nullptr);  // keeps its world placement: still touching
  frames(1);
  EXPECT_EQ(rec->kinds(), "exes");
  root->setPosition({40, 0, 0});  // no longer its parent: nothing happens
  frames(1);
  EXPECT_EQ(rec->kinds(), "exess");
  far->owner()->setLocalRotation(Quat::euler({0, 90, 0}));  // its 8 units now lie along z, at x = -3.5
  frames(1);
  EXPECT_EQ(rec->kinds(), "exessx");
  far->owner()->setLocalPosition({0, 0, 0});
  frames(1);
  EXPECT_EQ(rec->kinds(), "exessxe");
}
