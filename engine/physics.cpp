// Colliders live in one btCollisionWorld (dynamic AABB tree broadphase). Rigid-body dynamics
// are not used: objects move by their transforms, which are read into Bullet at every step
// (and once per frame before the first query).
//
// Contacts: the broadphase keeps the candidate pairs (filtered to pairs with a trigger, on
// layers that touch); a pair whose colliders did not change since the last step reuses its
// last narrow-phase answer, cached in the broadphase pair itself, and pairs where neither
// side has a behaviour that handles contacts are not tested. The contact list is kept sorted
// by registration numbers from step to step: only the pairs that began or ended touching
// change it, so a crowd at rest costs no sorting.
//
// Overlap queries: the answer for a query box against a collider is kept (keyed by the exact
// box and the collider's version, which changes with its placement, shape and presence in
// the world), so stacks asking the same question of a board at rest test nothing.
#include "engine/class_builder.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/engine.h"
#include "engine/rendering.h"
#include "engine/time.h"

namespace velto {

namespace {

// Closer than this counts as touching: faces that meet exactly must not flicker.
constexpr float kTouch = 1e-4f;
constexpr float kMinExtent = 1e-4f;

btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Vec3 fromBt(const btVector3& v) {
  return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}
Vec3 absVec(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

enum class Event { Enter, Stay, Exit };

}  // namespace

struct ColliderEntry : Pooled {  // made and freed with the colliders of goods, notes and customers
  Physics::Impl* phys = nullptr;
  Collider* c = nullptr;
  ObjectId id;
  uint32_t reg = 0;
  bool controller = false;
  btCollisionObject obj;
  std::unique_ptr<btConvexInternalShape> shape;
  ColliderShape kind = ColliderShape::Box;
  Vec3 dims{-1, -1, -1};  // box: half extents; sphere: (r, 0, 0); capsule: (r, end-to-end height, 0)
  Vec3 pos{};             // world centre
  Quat rot{};
  bool trigger = false;
  bool inWorld = false;
  bool dirty = true;  // changed since the last contact pass
  uint32_t version = 0;  // bumped whenever its placement, shape or presence in the world changes
  // What the last read saw: the object's placement stamp and the collider's own values. A
  // collider whose object has not moved and whose values are the same is not read again.
  bool read = false;
  uint64_t readStamp = 0;
  ColliderDef readDef;
  int layer = 0;  // the object's layer as the broadphase filtered it
  // The contact moments (Moment bits) the behaviours on its object and its body's object
  // define, as of the engine's component epoch `listenEpoch`.
  uint8_t listens = 0;
  uint64_t listenEpoch = ~0ull;
};

namespace {

ColliderEntry* entryOf(const btCollisionObject* o) {
  return o ? static_cast<ColliderEntry*>(o->getUserPointer()) : nullptr;
}
ColliderEntry* entryOf(const btBroadphaseProxy* p) {
  return p ? entryOf(static_cast<const btCollisionObject*>(p->m_clientObject)) : nullptr;
}

Collider* colliderOf(ObjectId id) {
  return static_cast<Collider*>(static_cast<Component*>(SlotTable::get(id)));
}
GameObject* objectOf(ObjectId id) { return static_cast<GameObject*>(SlotTable::get(id)); }

// Only pairs with a trigger, on layers that touch, are of interest to the contact pass.
struct PairFilter : btOverlapFilterCallback {
  const uint32_t* layerMasks = nullptr;  // bit b of entry a: layers a and b touch
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
    ColliderEntry* ea = entryOf(a);
    ColliderEntry* eb = entryOf(b);
    return ea && eb && (ea->trigger || eb->trigger) && (layerMasks[ea->layer] & layerBit(eb->layer));
  }
};

// Deepest penetration of `self` into the other object, as a push out of it.
struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* self = nullptr;
  btScalar depth = 0;
  btVector3 normal{0, 0, 0};
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    btScalar d = cp.getDistance();
    if (d < -depth) {
      depth = -d;
      // The normal is on the second object, pointing at the first.
      normal = w0->getCollisionObject() == self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    }
    return 0;
  }
};

// Solid colliders stop a controller, except its own and those of what it carries.
bool blocksController(const GameObject* self, const ColliderEntry* o) {
  if (!o || !o->inWorld || o->trigger) return false;
  const GameObject* g = o->c->owner();
  return g != self && !g->isChildOf(self);
}

// --- Closed-form overlap tests for the common pairs ---------------------------------------
//
// Spheres, capsules and boxes meet by simple geometry: centre and segment distances, and
// the separating-axis test for two boxes (the tests Bullet's dedicated algorithms are built on,
// without building contact manifolds). Every other pair goes to GJK. Like GJK, they count
// shapes closer than kTouch as touching.

struct Prim {
  enum Kind { Box, Sphere, Capsule, Other } kind = Other;
  btVector3 c{0, 0, 0};   // centre
  btMatrix3x3 basis;      // world rotation
  btVector3 half{0, 0, 0};  // box half extents
  btScalar r = 0;         // sphere or capsule radius
  btScalar hh = 0;        // capsule: half the distance between its end centres (local y)
};

Prim primOf(const btCollisionObject* o) {
  Prim p;
  const btCollisionShape* sh = o->getCollisionShape();
  const btTransform& tr = o->getWorldTransform();
  p.c = tr.getOrigin();
  p.basis = tr.getBasis();
  switch (sh->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
      p.kind = Prim::Box;
      p.half = static_cast<const btBoxShape*>(sh)->getHalfExtentsWithMargin();
      break;
    case SPHERE_SHAPE_PROXYTYPE:
      p.kind = Prim::Sphere;
      p.r = static_cast<const btSphereShape*>(sh)->getRadius();
      break;
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto* cap = static_cast<const btCapsuleShape*>(sh);
      if (cap->getUpAxis() != 1) break;
      p.kind = Prim::Capsule;
      p.r = cap->getRadius();
      p.hh = cap->getHalfHeight();
      break;
    }
    default: break;
  }
  return p;
}

// A sphere is a capsule whose end centres coincide.
void segmentOf(const Prim& p, btVector3& a, btVector3& b) {
  const btVector3 up = p.kind == Prim::Capsule ? p.basis.getColumn(1) * p.hh : btVector3(0, 0, 0);
  a = p.c - up;
  b = p.c + up;
}

// Squared distance between segments [p1, q1] and [p2, q2] (closest points by clamping).
btScalar segmentDistanceSq(const btVector3& p1, const btVector3& q1, const btVector3& p2, const btVector3& q2) {
  const btScalar eps = 1e-12f;
  const btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const btScalar a = d1.dot(d1), e = d2.dot(d2), f = d2.dot(r);
  btScalar s = 0, t = 0;
  if (a <= eps && e <= eps) return r.dot(r);
  if (a <= eps) {
    t = btClamped(f / e, btScalar(0), btScalar(1));
  } else {
    const btScalar c = d1.dot(r);
    if (e <= eps) {
      s = btClamped(-c / a, btScalar(0), btScalar(1));
    } else {
      const btScalar b = d1.dot(d2), denom = a * e - b * b;
      s = denom > eps ? btClamped((b * f - c * e) / denom, btScalar(0), btScalar(1)) : btScalar(0);
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = btClamped(-c / a, btScalar(0), btScalar(1));
      } else if (t > 1) {
        t = 1;
        s = btClamped((b - c) / a, btScalar(0), btScalar(1));
      }
    }
  }
  const btVector3 gap = (p1 + d1 * s) - (p2 + d2 * t);
  return gap.dot(gap);
}

bool roundTouch(const Prim& x, const Prim& y) {  // spheres and capsules
  btVector3 a1, b1, a2, b2;
  segmentOf(x, a1, b1);
  segmentOf(y, a2, b2);
  const btScalar reach = x.r + y.r + kTouch;
  return segmentDistanceSq(a1, b1, a2, b2) <= reach * reach;
}

bool sphereBoxTouch(const Prim& s, const Prim& b) {
  const btVector3 local = (s.c - b.c) * b.basis;  // into the box's frame
  const btVector3 nearest(btClamped(local.x(), -b.half.x(), b.half.x()), btClamped(local.y(), -b.half.y(), b.half.y()),
                          btClamped(local.z(), -b.half.z(), b.half.z()));
  const btScalar reach = s.r + kTouch;
  return (local - nearest).length2() <= reach * reach;
}

// Separating axes of two oriented boxes: three face normals of each and the nine edge
// crosses. Apart when any axis shows a gap wider than kTouch.
bool boxBoxTouch(const Prim& a, const Prim& b) {
  btScalar R[3][3], AR[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      R[i][j] = a.basis.getColumn(i).dot(b.basis.getColumn(j));
      AR[i][j] = btFabs(R[i][j]) + btScalar(1e-6);  // near-parallel edges give no false axis
    }
  const btVector3 d = b.c - a.c;
  const btScalar t[3] = {d.dot(a.basis.getColumn(0)), d.dot(a.basis.getColumn(1)), d.dot(a.basis.getColumn(2))};
  const btScalar ha[3] = {a.half.x(), a.half.y(), a.half.z()}, hb[3] = {b.half.x(), b.half.y(), b.half.z()};
  for (int i = 0; i < 3; ++i) {
    const btScalar rb = hb[0] * AR[i][0] + hb[1] * AR[i][1] + hb[2] * AR[i][2];
    if (btFabs(t[i]) > ha[i] + rb + kTouch) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const btScalar ra = ha[0] * AR[0][j] + ha[1] * AR[1][j] + ha[2] * AR[2][j];
    const btScalar tj = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
    if (btFabs(tj) > ra + hb[j] + kTouch) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      // Axis a_i x b_j; its length turns the gap into world units.
      const btScalar len = btSqrt(btMax(btScalar(0), 1 - R[i][j] * R[i][j]));
      if (len < btScalar(1e-4)) continue;  // parallel edges: the face axes decide
      const btScalar ra = ha[i1] * AR[i2][j] + ha[i2] * AR[i1][j];
      const btScalar rb = hb[j1] * AR[i][j2] + hb[j2] * AR[i][j1];
      const btScalar tl = t[i2] * R[i1][j] - t[i1] * R[i2][j];
      if (btFabs(tl) > ra + rb + kTouch * len) return false;
    }
  }
  return true;
}

// The answer for a pair the closed forms cover; false in `known` otherwise.
bool primitiveTouch(const btCollisionObject* oa, const btCollisionObject* ob, bool& known) {
  const Prim a = primOf(oa), b = primOf(ob);
  known = true;
  const bool roundA = a.kind == Prim::Sphere || a.kind == Prim::Capsule;
  const bool roundB = b.kind == Prim::Sphere || b.kind == Prim::Capsule;
  if (roundA && roundB) return roundTouch(a, b);
  if (a.kind == Prim::Box && b.kind == Prim::Box) return boxBoxTouch(a, b);
  if (a.kind == Prim::Sphere && b.kind == Prim::Box) return sphereBoxTouch(a, b);
  if (a.kind == Prim::Box && b.kind == Prim::Sphere) return sphereBoxTouch(b, a);
  known = false;
  return false;
}

float boxMargin(Vec3 half) {
  float m = std::min({half.x, half.y, half.z});
  return std::min(0.02f, 0.25f * m);
}

}  // namespace

struct Physics::Impl {
  struct Contact {
    uint64_t key;  // (lower registration << 32) | higher
    ObjectId a, b; // a has the lower registration
    ColliderEntry *ea, *eb;  // theirs; valid while the record is live
    bool touching;
    uint8_t entered;  // sides (bit 0: a, bit 1: b) that got the enter and are owed an exit
    bool live;
    bool fresh;       // began this step
  };
  struct Touch {
    uint64_t key;
    ObjectId a, b;
    ColliderEntry *ea, *eb;
  };
  // Bits of a broadphase pair's m_internalTmpValue.
  static constexpr int kKnown = 1;     // its answer below is valid while neither side changes
  static constexpr int kTouching = 2;  // the answer
  static constexpr int kListed = 4;    // it is in the contact list, touching

  // Told of every pair the broadphase drops (apart, filtered again, or a collider left).
  struct DroppedPairs : btOverlappingPairCallback {
    Impl* im = nullptr;
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy*, btBroadphaseProxy*) override { return nullptr; }
    void* removeOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1, btDispatcher*) override {
      ColliderEntry* a = entryOf(p0);
      ColliderEntry* b = entryOf(p1);
      if (a && b) {
        if (a->reg > b->reg) std::swap(a, b);
        im->removedPairs.push_back({(uint64_t(a->reg) << 32) | b->reg, a->id, b->id, a, b});
      }
      return nullptr;
    }
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy*, btDispatcher*) override {}
  };

  explicit Impl(Engine& en) : e(en) {
    std::fill(std::begin(layerMasks), std::end(layerMasks), ~0u);
    filter.layerMasks = layerMasks;
    world.getPairCache()->setOverlapFilterCallback(&filter);
    dropped.im = this;
    world.getPairCache()->setInternalGhostPairCallback(&dropped);
    began.reserve(256);
    ended.reserve(256);
    removedPairs.reserve(256);
    world.setForceUpdateAllAabbs(false);
    candidates.reserve(256);
    hits.reserve(256);
    stack.reserve(128);
    contacts.reserve(256);
    next.reserve(256);
  }
  ~Impl() {
    for (auto& en : entries) {
      if (en->inWorld) world.removeCollisionObject(&en->obj);
      en->inWorld = false;
      en->c->slot_.entry = nullptr;
    }
    entries.clear();
  }

  Engine& e;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  PairFilter filter;
  uint32_t layerMasks[32];
  btCollisionObject probe;  // query shapes (overlap box, controller depenetration)

  std::vector<std::unique_ptr<ColliderEntry>> entries;  // registration order
  uint32_t nextReg = 1;
  std::vector<Contact> contacts, next;  // contacts: sorted by key
  std::vector<Touch> began, ended, removedPairs;
  DroppedPairs dropped;
  bool dispatching = false;
  uint64_t querySyncFrame = ~0ull;

  // Overlap queries at rest: the answer for one query box against one collider, kept while
  // neither changes. Two-way buckets; a miss replaces the slot of the two used least lately.
  struct QueryKey {
    float box[10];  // centre, half extents, rotation, exactly as asked
    bool operator==(const QueryKey& o) const { return std::memcmp(box, o.box, sizeof box) == 0; }
  };
  struct QuerySlot {
    QueryKey key;
    uint32_t reg = 0;  // 0: empty
    uint32_t version = 0;
    bool touching = false;
    uint64_t used = 0;  // query serial of the last use
  };
  static constexpr size_t kQuerySlots = 4096;
  std::vector<QuerySlot> queryCache = std::vector<QuerySlot>(kQuerySlots);
  uint64_t querySerial = 0;
  // The cached answer for the current probe against `en`, testing only on a miss.
  bool probeTouches(const QueryKey& k, ColliderEntry& en) {
    uint64_t h = 1469598103934665603ULL ^ en.reg;
    uint32_t bits[10];
    std::memcpy(bits, k.box, sizeof bits);
    for (uint32_t b : bits) h = (h ^ b) * 1099511628211ULL;
    QuerySlot* bucket = &queryCache[static_cast<size_t>(h ^ (h >> 29)) & (kQuerySlots - 2)];
    ++querySerial;
    for (int w = 0; w < 2; ++w) {
      QuerySlot& sl = bucket[w];
      if (sl.reg == en.reg && sl.version == en.version && sl.key == k) {
        sl.used = querySerial;
        return sl.touching;
      }
    }
    QuerySlot& sl = bucket[0].used <= bucket[1].used ? bucket[0] : bucket[1];
    sl.key = k;
    sl.reg = en.reg;
    sl.version = en.version;
    sl.used = querySerial;
    sl.touching = touches(&probe, &en.obj);
    return sl.touching;
  }

  struct Owed { ObjectId a, b; uint8_t sides; };
  std::vector<Owed> owedScratch;
  std::vector<ColliderEntry*> candidates, hits;
  std::vector<const btDbvtNode*> stack;

  ObjectId pressObj, pressBody;

  // --- Transforms ------------------------------------------------------------------------

  void buildShape(ColliderEntry& en) {
    switch (en.kind) {
      case ColliderShape::Box: {
        auto b = std::make_unique<btBoxShape>(toBt(en.dims));
        b->setMargin(boxMargin(en.dims));
        en.shape = std::move(b);
        break;
      }
      case ColliderShape::Sphere: en.shape = std::make_unique<btSphereShape>(en.dims.x); break;
      case ColliderShape::Capsule:
        en.shape = std::make_unique<btCapsuleShape>(en.dims.x, std::max(0.0f, en.dims.y - 2 * en.dims.x));
        break;
    }
    en.obj.setCollisionShape(en.shape.get());
  }

  static bool sameDef(const ColliderDef& a, const ColliderDef& b) {
    return a.shape == b.shape && a.center == b.center && a.size == b.size && a.radius == b.radius &&
           a.height == b.height && a.isTrigger == b.isTrigger;
  }

  // Reads the collider's placement and size; true when anything changed.
  bool sync(ColliderEntry& en) {
    Collider& c = *en.c;
    GameObject* o = c.owner();
    const uint64_t stamp = o->placementStamp();
    const ColliderDef& def = c;
    if (en.read && stamp <= en.readStamp && sameDef(def, en.readDef) && o->layer() == en.layer) return false;
    en.read = true;
    en.readStamp = GameObject::placementClock();
    en.readDef = def;
    Vec3 s = absVec(o->lossyScale());
    Quat r = o->rotation();
    Vec3 centre = o->position() + r.rotate(scaleMul(c.center, s));
    ColliderShape kind = en.controller ? ColliderShape::Capsule : c.shape;
    Vec3 dims;
    switch (kind) {
      case ColliderShape::Box: {
        Vec3 h = scaleMul(absVec(c.size), s) * 0.5f;
        dims = {std::max(kMinExtent, h.x), std::max(kMinExtent, h.y), std::max(kMinExtent, h.z)};
        break;
      }
      case ColliderShape::Sphere:
        dims = {std::max(kMinExtent, std::fabs(c.radius) * std::max({s.x, s.y, s.z})), 0, 0};
        break;
      case ColliderShape::Capsule:
        dims = {std::max(kMinExtent, std::fabs(c.radius) * std::max(s.x, s.z)), std::fabs(c.height) * s.y, 0};
        break;
    }
    if (en.controller) r = Quat::identity();  // controllers stay upright
    bool changed = false;
    if (!en.shape || kind != en.kind || !(dims == en.dims)) {
      en.kind = kind;
      en.dims = dims;
      buildShape(en);
      changed = true;
    }
    if (!(centre == en.pos) || !(r == en.rot)) {
      en.pos = centre;
      en.rot = r;
      changed = true;
    }
    if (changed) {
      en.obj.setWorldTransform(btTransform(toBt(en.rot), toBt(en.pos)));
      if (en.inWorld) world.updateSingleAabb(&en.obj);
      en.dirty = true;
      ++en.version;
    }
    bool trig = c.isTrigger && !en.controller;
    if (trig != en.trigger || o->layer() != en.layer) {
      en.trigger = trig;
      en.layer = o->layer();
      if (en.inWorld) refilter(en);
      en.dirty = true;
      ++en.version;
      changed = true;
    }
    return changed;
  }

  // Re-inserts a collider so that the broadphase filters its pairs again.
  void refilter(ColliderEntry& en) {
    world.removeCollisionObject(&en.obj);
    world.addCollisionObject(&en.obj, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
  }

  // The contact moments a collider's behaviours handle. A pair neither side of which handles
  // any needs no pair: nothing would be called; a side that does not handle an event is not
  // called for it.
  uint8_t listens(ColliderEntry& en) {
    const uint64_t epoch = e.componentEpoch();
    if (en.listenEpoch == epoch) return en.listens;
    en.listenEpoch = epoch;
    en.listens = 0;
    GameObject* own = en.c->owner();
    GameObject* body = en.c->body();
    for (GameObject* g : {own, body != own ? body : nullptr}) {
      if (!g) continue;
      for (auto& comp : g->components()) en.listens |= comp->classInfo().moments & kMomentContacts;
    }
    return en.listens;
  }
  static uint8_t momentOf(Event ev) {
    switch (ev) {
      case Event::Enter: return kMomentTriggerEnter;
      case Event::Stay: return kMomentTriggerStay;
      case Event::Exit: return kMomentTriggerExit;
    }
    return kMomentContacts;
  }

  void syncAll() {
    for (auto& en : entries)
      if (en->inWorld) sync(*en);
  }

  void syncForQuery() {
    if (querySyncFrame == e.time.frameCount) return;
    querySyncFrame = e.time.frameCount;
    syncAll();
  }

  // --- Narrow phase and candidates -------------------------------------------------------

  // Overlap test: closed forms where they apply, else GJK alone (no penetration depth
  // needed); the solver measures the shapes' cores, so their margins are taken off.
  static bool touches(const btCollisionObject* a, const btCollisionObject* b) {
    bool known = false;
    const bool t = primitiveTouch(a, b, known);
    if (known) return t;
    auto* sa = static_cast<const btConvexShape*>(a->getCollisionShape());
    auto* sb = static_cast<const btConvexShape*>(b->getCollisionShape());
    btGjkEpaSolver2::sResults r;
    const btVector3 guess = b->getWorldTransform().getOrigin() - a->getWorldTransform().getOrigin();
    if (!btGjkEpaSolver2::Distance(sa, a->getWorldTransform(), sb, b->getWorldTransform(), guess, r))
      return true;  // the cores overlap (or the solver gave up on a degenerate case)
    return r.distance - sa->getMargin() - sb->getMargin() <= kTouch;
  }

  // Colliders whose broadphase box meets [mn, mx]; no allocation once the scratch has grown.
  void gather(const btVector3& mn, const btVector3& mx) {
    candidates.clear();
    const btDbvtVolume bounds = btDbvtVolume::FromMM(mn, mx);
    for (const btDbvt& tree : broadphase.m_sets) {
      if (!tree.m_root) continue;
      stack.clear();
      stack.push_back(tree.m_root);
      while (!stack.empty()) {
        const btDbvtNode* n = stack.back();
        stack.pop_back();
        if (!Intersect(n->volume, bounds)) continue;
        if (n->isinternal()) {
          stack.push_back(n->childs[0]);
          stack.push_back(n->childs[1]);
        } else if (ColliderEntry* en = entryOf(static_cast<const btBroadphaseProxy*>(n->data))) {
          if (en->inWorld) candidates.push_back(en);
        }
      }
    }
  }

  static bool sameBody(const ColliderEntry& a, const ColliderEntry& b) {
    if (a.c->owner() == b.c->owner()) return true;
    return a.c->body() == b.c->body();
  }

  // --- Call-backs ------------------------------------------------------------------------

  static void call(Component* comp, Event ev, Collider& other) {
    switch (ev) {
      case Event::Enter: comp->onTriggerEnter(other); break;
      case Event::Stay: comp->onTriggerStay(other); break;
      case Event::Exit: comp->onTriggerExit(other); break;
    }
  }

  // Calls `ev` on the objects of collider `self` with `other` as argument. Step events
  // (not `removal`) stop once the pair has been ended by a removal meanwhile.
  void deliverSide(ObjectId self, ObjectId other, Event ev, size_t contactIndex, bool removal) {
    Collider* s = colliderOf(self);
    Collider* o = colliderOf(other);
    if (!s || !o) return;
    if (auto* en = static_cast<ColliderEntry*>(s->slot_.entry); en && !(listens(*en) & momentOf(ev))) return;
    GameObject* own = s->owner();
    GameObject* body = s->body();
    ObjectId targets[2] = {own->id(), body != own ? body->id() : ObjectId{}};
    for (ObjectId tid : targets) {
      GameObject* g = objectOf(tid);
      if (!g || g->pendingDestroy()) continue;
      if (!removal && !g->activeInHierarchy()) continue;
      for (size_t i = 0; i < g->components().size(); ++i) {
        Component* comp = g->components()[i].get();
        if (!comp->created() || comp->pendingDestroy()) continue;
        call(comp, ev, *o);
        // The call may have hidden, destroyed or loaded anything.
        o = colliderOf(other);
        if (!o) return;
        if (!removal && ev != Event::Exit && contactIndex < contacts.size() && !contacts[contactIndex].live) return;
        g = objectOf(tid);
        if (!g) break;
      }
    }
  }

  // Both sides of record k, lower registration first. Enters mark each side as it is
  // reached, so that a pair ended half-way owes the exit only to the side that entered.
  void deliver(size_t k, Event ev) {
    ObjectId a = contacts[k].a, b = contacts[k].b;
    // Asked before any call-back of this record: a live record's entries exist.
    const uint8_t m = momentOf(ev);
    const bool callA = listens(*contacts[k].ea) & m, callB = listens(*contacts[k].eb) & m;
    if (ev == Event::Enter) contacts[k].entered |= 1;
    if (callA) deliverSide(a, b, ev, k, false);
    if (ev != Event::Exit && !contacts[k].live) return;
    if (ev == Event::Enter) contacts[k].entered |= 2;
    if (callB) deliverSide(b, a, ev, k, false);
  }

  // --- Step ------------------------------------------------------------------------------

  void step() {
    syncAll();
    broadphase.calculateOverlappingPairs(&dispatcher);
    // Only changes are gathered: pairs that began or ended touching (a pair's bit kListed
    // says it is in the contact list). Pairs the broadphase dropped were reported to
    // `removed` as it dropped them.
    began.clear();
    ended.swap(removedPairs);
    btOverlappingPairCache* pc = broadphase.getOverlappingPairCache();
    int n = pc->getNumOverlappingPairs();
    btBroadphasePair* pairs = n > 0 ? pc->getOverlappingPairArrayPtr() : nullptr;
    for (int i = 0; i < n; ++i) {
      btBroadphasePair& p = pairs[i];
      ColliderEntry* a = entryOf(p.m_pProxy0);
      ColliderEntry* b = entryOf(p.m_pProxy1);
      if (!a || !b) continue;
      if (a->reg > b->reg) std::swap(a, b);
      bool t = false;
      if (!a->inWorld || !b->inWorld || (!listens(*a) && !listens(*b)) ||
          !TestAabbAgainstAabb2(p.m_pProxy0->m_aabbMin, p.m_pProxy0->m_aabbMax, p.m_pProxy1->m_aabbMin,
                                p.m_pProxy1->m_aabbMax)) {
        p.m_internalTmpValue &= kListed;  // its cached answer is stale once skipped
      } else if (!a->dirty && !b->dirty && (p.m_internalTmpValue & kKnown)) {
        t = (p.m_internalTmpValue & kTouching) != 0;
      } else {
        t = !sameBody(*a, *b) && touches(&a->obj, &b->obj);
        p.m_internalTmpValue = (p.m_internalTmpValue & kListed) | kKnown | (t ? kTouching : 0);
      }
      if (t == ((p.m_internalTmpValue & kListed) != 0)) continue;
      const Touch change{(uint64_t(a->reg) << 32) | b->reg, a->id, b->id, a, b};
      if (t) {
        began.push_back(change);
        p.m_internalTmpValue |= kListed;
      } else {
        ended.push_back(change);
        p.m_internalTmpValue &= ~kListed;
      }
    }
    for (auto& en : entries) en->dirty = false;

    // The list stays sorted: ends are looked up, beginnings (few, sorted on their own) merged
    // in. A pair dropped and made again in one step (a collider re-filtered) goes on.
    for (Contact& c : contacts) c.fresh = false;
    auto find = [this](uint64_t key) {
      auto it = std::lower_bound(contacts.begin(), contacts.end(), key,
                                 [](const Contact& c, uint64_t k) { return c.key < k; });
      return it != contacts.end() && it->key == key && it->live ? &*it : nullptr;
    };
    for (const Touch& t : ended)
      if (Contact* c = find(t.key)) c->touching = false;
    if (!began.empty()) {
      std::sort(began.begin(), began.end(), [](const Touch& x, const Touch& y) { return x.key < y.key; });
      next.clear();
      size_t i = 0;
      for (const Touch& t : began) {
        while (i < contacts.size() && contacts[i].key < t.key) next.push_back(contacts[i++]);
        if (i < contacts.size() && contacts[i].key == t.key && contacts[i].live) {
          contacts[i].touching = true;
          next.push_back(contacts[i++]);
        } else {
          next.push_back({t.key, t.a, t.b, t.ea, t.eb, true, 0, true, true});
        }
      }
      while (i < contacts.size()) next.push_back(contacts[i++]);
      contacts.swap(next);
    }
    ended.clear();

    // Exits, then enters, then stays. Removals during the call-backs only flag records.
    dispatching = true;
    for (size_t k = 0; k < contacts.size(); ++k) {
      if (!contacts[k].live || contacts[k].touching) continue;
      contacts[k].entered = 0;
      deliver(k, Event::Exit);
      contacts[k].live = false;
    }
    for (size_t k = 0; k < contacts.size(); ++k) {
      if (!contacts[k].live || !contacts[k].fresh) continue;
      deliver(k, Event::Enter);
    }
    for (size_t k = 0; k < contacts.size(); ++k) {
      if (!contacts[k].live || contacts[k].fresh || !contacts[k].touching) continue;
      deliver(k, Event::Stay);
    }
    dispatching = false;
    std::erase_if(contacts, [](const Contact& c) { return !c.live; });
  }

  // Ends the collider's contacts; with `notify`, both sides get their exits now.
  void removeEntry(ColliderEntry& en, bool notify) {
    if (!en.inWorld) return;
    world.removeCollisionObject(&en.obj);
    en.inWorld = false;
    // Borrowed scratch: an exit call-back may remove further colliders (and come back here).
    std::vector<Owed> owed;
    owed.swap(owedScratch);
    owed.clear();
    for (auto& k : contacts) {
      if (!k.live || (k.a != en.id && k.b != en.id)) continue;
      if (k.entered && notify) owed.push_back({k.a, k.b, k.entered});
      k.entered = 0;
      k.live = false;
    }
    if (!dispatching) std::erase_if(contacts, [](const Contact& c) { return !c.live; });
    for (const Owed& o : owed) {
      if (o.sides & 1) deliverSide(o.a, o.b, Event::Exit, ~size_t{0}, true);
      if (o.sides & 2) deliverSide(o.b, o.a, Event::Exit, ~size_t{0}, true);
    }
    owed.clear();
    if (owed.capacity() > owedScratch.capacity()) owed.swap(owedScratch);
  }

  void forget(ColliderEntry* en) {
    removeEntry(*en, false);
    en->c->slot_.entry = nullptr;
    auto it = std::find_if(entries.begin(), entries.end(), [en](auto& p) { return p.get() == en; });
    if (it != entries.end()) entries.erase(it);
  }

  // --- Pointer ---------------------------------------------------------------------------

  enum class PointerEv { Down, Drag, Up };
  void pointerCall(PointerEv ev) {
    for (ObjectId id : {pressObj, pressBody}) {
      GameObject* g = objectOf(id);
      if (!g || g->pendingDestroy() || !g->activeInHierarchy()) continue;
      for (size_t i = 0; i < g->components().size(); ++i) {
        Component* c = g->components()[i].get();
        if (!c->created() || c->pendingDestroy()) continue;
        switch (ev) {
          case PointerEv::Down: c->onPointerDown(); break;
          case PointerEv::Drag: c->onPointerDrag(); break;
          case PointerEv::Up: c->onPointerUp(); break;
        }
        g = objectOf(id);
        if (!g) break;
      }
    }
  }
};

// --- Physics -------------------------------------------------------------------------------

Physics::Physics(Engine& e) : engine_(e), impl_(std::make_unique<Impl>(e)) {}
Physics::~Physics() = default;

void Physics::step() { impl_->step(); }

void Physics::syncTransforms() {
  impl_->syncAll();
  impl_->querySyncFrame = engine_.time.frameCount;
}

void Physics::add(Collider* c) {
  if (!c || !c->owner()) return;
  Impl& im = *impl_;
  auto* en = static_cast<ColliderEntry*>(c->slot_.entry);
  if (!en) {
    auto owned = std::make_unique<ColliderEntry>();
    en = owned.get();
    en->phys = &im;
    en->c = c;
    en->id = c->id();
    en->reg = im.nextReg++;
    en->controller = dynamic_cast<CharacterController*>(c) != nullptr;
    en->obj.setUserPointer(en);
    c->slot_.entry = en;
    c->slot_.registration = en->reg;
    im.entries.push_back(std::move(owned));
  }
  if (en->inWorld) return;
  im.sync(*en);
  im.world.addCollisionObject(&en->obj, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
  en->inWorld = true;
  en->dirty = true;
  ++en->version;
}

void Physics::setLayersTouch(int a, int b, bool touch) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    engine_.log.error("physics: layers " + std::to_string(a) + " and " + std::to_string(b) + " are not both in 0-31");
    return;
  }
  Impl& im = *impl_;
  if (((im.layerMasks[a] & layerBit(b)) != 0) == touch) return;
  if (touch) {
    im.layerMasks[a] |= layerBit(b);
    im.layerMasks[b] |= layerBit(a);
  } else {
    im.layerMasks[a] &= ~layerBit(b);
    im.layerMasks[b] &= ~layerBit(a);
  }
  for (auto& en : im.entries)
    if (en->inWorld && (en->layer == a || en->layer == b)) {
      im.refilter(*en);
      en->dirty = true;
    }
}

bool Physics::layersTouch(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return (impl_->layerMasks[a] & layerBit(b)) != 0;
}

void Physics::resetLayers() {
  for (int a = 0; a < 32; ++a)
    for (int b = a; b < 32; ++b) setLayersTouch(a, b, true);
}

void Physics::remove(Collider* c) {
  if (!c || !c->slot_.entry) return;
  impl_->removeEntry(*static_cast<ColliderEntry*>(c->slot_.entry), true);
}

void Physics::reset() {
  Impl& im = *impl_;
  for (auto& k : im.contacts) k.live = false;
  if (!im.dispatching) im.contacts.clear();
  btOverlappingPairCache* pc = im.broadphase.getOverlappingPairCache();
  for (int i = 0; i < pc->getNumOverlappingPairs(); ++i) pc->getOverlappingPairArrayPtr()[i].m_internalTmpValue = 0;
  im.pressObj = im.pressBody = {};
}

void Physics::overlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, uint32_t layerMask,
                         std::vector<Collider*>& out) {
  out.clear();
  Impl& im = *impl_;
  if (layerMask == 0) return;
  im.syncForQuery();
  Vec3 h = absVec(halfExtents);
  h = {std::max(kMinExtent, h.x), std::max(kMinExtent, h.y), std::max(kMinExtent, h.z)};
  const Quat rot = rotation.normalized();
  btBoxShape box(toBt(h));
  box.setMargin(boxMargin(h));
  btTransform tr(toBt(rot), toBt(center));
  im.probe.setCollisionShape(&box);
  im.probe.setWorldTransform(tr);
  btVector3 mn, mx;
  box.getAabb(tr, mn, mx);
  im.gather(mn, mx);
  im.hits.clear();
  const Impl::QueryKey key{{center.x, center.y, center.z, h.x, h.y, h.z, rot.x, rot.y, rot.z, rot.w}};
  for (ColliderEntry* en : im.candidates) {
    if (!(layerMask & layerBit(en->c->owner()->layer()))) continue;
    // A box and a collider that have not changed since they were last tested touch as they did.
    if (im.probeTouches(key, *en)) im.hits.push_back(en);
  }
  im.probe.setCollisionShape(nullptr);
  std::sort(im.hits.begin(), im.hits.end(), [](auto* a, auto* b) { return a->reg < b->reg; });
  for (ColliderEntry* en : im.hits) out.push_back(en->c);
}

std::optional<RayHit> Physics::raycast(Vec3 origin, Vec3 direction, const RayDef& def) {
  const float maxDistance = def.maxDistance;
  const uint32_t layerMask = def.layerMask;
  const bool hitTriggers = def.hitTriggers;
  Vec3 dir = direction.normalized();
  if (dir.lengthSq() == 0 || !(maxDistance > 0) || layerMask == 0) return std::nullopt;
  float len = std::min(maxDistance, kMaxRayDistance);
  Impl& im = *impl_;
  im.syncForQuery();

  struct Callback : btCollisionWorld::RayResultCallback {
    uint32_t mask;
    bool triggers;
    float tie;
    float best = 2;
    ColliderEntry* hit = nullptr;
    btVector3 normal{0, 0, 0};
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      ColliderEntry* en = entryOf(proxy);
      return en && en->inWorld && (mask & layerBit(en->c->owner()->layer())) && (triggers || !en->trigger);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
      ColliderEntry* en = entryOf(r.m_collisionObject);
      float f = static_cast<float>(r.m_hitFraction);
      // Equal distances go to the lower registration, whatever the tree's visiting order.
      if (!hit || f < best - tie || (f <= best + tie && en->reg < hit->reg)) {
        hit = en;
        best = f;
        normal = normalInWorld ? r.m_hitNormalLocal
                               : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        m_collisionObject = r.m_collisionObject;
      }
      m_closestHitFraction = std::min(1.0f, best + tie);
      return m_closestHitFraction;
    }
  } cb;
  cb.mask = layerMask;
  cb.triggers = hitTriggers;
  cb.tie = 1e-5f / len;
  btVector3 from = toBt(origin), to = toBt(origin + dir * len);
  im.world.rayTest(from, to, cb);
  if (!cb.hit) return std::nullopt;
  RayHit h;
  h.collider = cb.hit->c;
  h.distance = cb.best * len;
  h.point = origin + dir * h.distance;
  h.normal = fromBt(cb.normal).normalized();
  return h;
}

void Physics::pointerEvents(bool interfaceTookPress) {
  Impl& im = *impl_;
  Input& in = engine_.input;
  if (in.pointerDown()) {
    im.pressObj = im.pressBody = {};
    if (!interfaceTookPress) {
      if (Camera* cam = engine_.mainCamera()) {
        Vec3 o, d;
        cam->screenRay(in.pointerPosition(), engine_.screenSize, o, d);
        if (auto hit = raycast(o, d, {.maxDistance = cam->farClip, .layerMask = pointerLayerMask})) {
          GameObject* own = hit->collider->owner();
          GameObject* body = hit->collider->body();
          im.pressObj = own->id();
          if (body != own) im.pressBody = body->id();
          im.pointerCall(Impl::PointerEv::Down);
        }
      }
    }
  } else if (in.pointerHeld()) {
    im.pointerCall(Impl::PointerEv::Drag);
  }
  if (in.pointerUp()) {
    im.pointerCall(Impl::PointerEv::Up);
    im.pressObj = im.pressBody = {};
  }
}

// --- Character controller ------------------------------------------------------------------

void Physics::moveController(CharacterController& cc, Vec3 delta) {
  GameObject* self = cc.owner();
  auto* en = static_cast<ColliderEntry*>(cc.slot_.entry);
  if (!en || !en->inWorld) {
    self->setPosition(self->position() + delta);
    return;
  }
  Impl& im = *impl_;
  im.sync(*en);
  auto* capsule = static_cast<btCapsuleShape*>(en->shape.get());
  const float radius = en->dims.x;
  const float skin = std::max(0.001f, cc.skinWidth);
  const Vec3 start = en->pos;
  Vec3 p = start;
  bool grounded = false;

  // Solid colliders other than the controller and what it carries.
  auto blocks = [self](const ColliderEntry* o) { return blocksController(self, o); };

  struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    GameObject* self = nullptr;
    btVector3 dir{0, 0, 0};
    btVector3 normal{0, 0, 0};
    bool needsCollision(btBroadphaseProxy* proxy) const override { return blocksController(self, entryOf(proxy)); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
      btVector3 nrm = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      // Surfaces the move leaves or grazes do not stop it (starting in contact is normal).
      if (nrm.dot(dir) >= -1e-4f) return m_closestHitFraction;
      if (r.m_hitFraction < m_closestHitFraction) {
        m_closestHitFraction = r.m_hitFraction;
        normal = nrm;
      }
      return m_closestHitFraction;
    }
  };

  float len = delta.length();
  // An overflowed step (an absurd speed) moves nothing; the count is clamped before the cast.
  if (!std::isfinite(len)) return;
  int subSteps = static_cast<int>(std::clamp(std::ceil(len / std::max(0.05f, radius * 0.5f)), 1.0f, 32.0f));
  Vec3 part = delta / static_cast<float>(subSteps);
  const btQuaternion up(0, 0, 0, 1);

  auto depenetrate = [&]() {
    for (int it = 0; it < 4; ++it) {
      btTransform at(up, toBt(p));
      im.probe.setCollisionShape(capsule);
      im.probe.setWorldTransform(at);
      btVector3 mn, mx;
      capsule->getAabb(at, mn, mx);
      im.gather(mn, mx);
      Vec3 push{};
      for (ColliderEntry* o : im.candidates) {
        if (!blocks(o)) continue;
        PenetrationCallback pc;
        pc.self = &im.probe;
        im.world.contactPairTest(&im.probe, &o->obj, pc);
        if (pc.depth > 1e-5f) {
          Vec3 n = fromBt(pc.normal).normalized();
          if (n.y > 0.7f) grounded = true;
          push += n * (static_cast<float>(pc.depth) + skin * 0.5f);
        }
      }
      im.probe.setCollisionShape(nullptr);
      if (push.lengthSq() == 0) break;
      p += push;
    }
  };

  for (int s = 0; s < subSteps; ++s) {
    Vec3 rem = part;
    for (int iter = 0; iter < 4 && rem.lengthSq() > 1e-12f; ++iter) {
      float remLen = rem.length();
      Vec3 dirN = rem / remLen;
      SweepCallback cb;
      cb.self = self;
      cb.dir = toBt(dirN);
      im.world.convexSweepTest(capsule, btTransform(up, toBt(p)), btTransform(up, toBt(p + rem)), cb);
      if (!cb.hasHit()) {
        p += rem;
        break;
      }
      float travel = std::max(0.0f, static_cast<float>(cb.m_closestHitFraction) * remLen - skin);
      p += dirN * travel;
      Vec3 n = fromBt(cb.normal).normalized();
      if (n.y > 0.7f) grounded = true;
      Vec3 left = dirN * (remLen - travel);
      rem = left - n * dot(left, n);  // slide along the surface
    }
    depenetrate();
  }

  cc.isGrounded = grounded;
  self->setPosition(self->position() + (p - start));
  im.sync(*en);
}

// --- Components ------------------------------------------------------------------------------

GameObject* Collider::body() const {
  // Asked for every contact call-back: most scenes have no bodies at all, and the others
  // compare class records, not dynamic casts.
  if (Body::liveCount() == 0) return owner();
  const ClassInfo* bodyInfo = &Body::staticInfo();
  for (GameObject* o = owner(); o; o = o->parent())
    for (auto& c : o->components())
      if (&c->classInfo() == bodyInfo) return o;
  return owner();
}
void Collider::onEnable() { engine().physics().add(this); }
void Collider::onDisable() { engine().physics().remove(this); }
Collider::~Collider() {
  if (slot_.entry) {
    auto* en = static_cast<ColliderEntry*>(slot_.entry);
    en->phys->forget(en);
  }
}

void CharacterController::move(Vec3 d) { engine().physics().moveController(*this, d); }

void CharacterController::reflect(ClassBuilder<CharacterController>& c) {
  using CC = CharacterController;
  c.field("radius", static_cast<float CC::*>(&Collider::radius), kColliderSizeRange)
      .field("height", static_cast<float CC::*>(&Collider::height), kColliderSizeRange)
      .field("center", static_cast<Vec3 CC::*>(&Collider::center), kColliderCenterRange)
      .field("skinWidth", &CC::skinWidth, Range{0, 10})
      .readout("isGrounded", [](const CC& x) { return x.isGrounded; });
}

}  // namespace velto
