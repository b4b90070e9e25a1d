// Engine-private: the physics world's records and state, shared by its three parts:
// physics.cpp (the world, contacts, queries and pointer), physics_narrow.cpp (whether two
// shapes touch) and physics_controller.cpp (the character controller).
#pragma once
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/time.h"

namespace velto {

namespace physics_detail {

// Closer than this counts as touching: faces that meet exactly must not flicker.
inline constexpr float kTouch = 1e-4f;
inline constexpr float kMinExtent = 1e-4f;

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 fromBt(const btVector3& v) {
  return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}
inline Vec3 absVec(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

enum class Event { Enter, Stay, Exit };

// Set before the first world allocates anything, and never changed: every Bullet block in
// the process comes from, and goes back to, the same lists.
struct BulletMemory {
  BulletMemory();
};

/// Bullet's default pools hold 4096 manifolds and 4096 algorithms (about 5 MB, every element
/// written at start: milliseconds before any scene's first frame). Only queries make them here
/// (a pair test holds one for its duration); past the pool Bullet falls back to the heap.
inline btDefaultCollisionConstructionInfo smallPools() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 64;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 64;
  return info;
}

}  // namespace physics_detail
using namespace physics_detail;

struct ColliderEntry : Pooled {  // made and freed with the colliders of goods, notes and customers
  Physics::Impl* phys = nullptr;
  Collider* c = nullptr;
  ObjectId id;
  uint32_t reg = 0;
  bool controller = false;
  btCollisionObject obj;
  // The shape is built in place (a collider made with every good or note allocates none).
  btConvexInternalShape* shape = nullptr;
  alignas(16) unsigned char shapeStore[std::max({sizeof(btBoxShape), sizeof(btSphereShape), sizeof(btCapsuleShape)})];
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

  ColliderEntry() = default;
  ColliderEntry(const ColliderEntry&) = delete;
  ColliderEntry& operator=(const ColliderEntry&) = delete;
  ~ColliderEntry() { dropShape(); }
  void dropShape() {
    if (shape) shape->~btConvexInternalShape();
    shape = nullptr;
  }
};
static_assert(alignof(ColliderEntry) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "pooled blocks keep the default alignment");

namespace physics_detail {

inline ColliderEntry* entryOf(const btCollisionObject* o) {
  return o ? static_cast<ColliderEntry*>(o->getUserPointer()) : nullptr;
}
inline ColliderEntry* entryOf(const btBroadphaseProxy* p) {
  return p ? entryOf(static_cast<const btCollisionObject*>(p->m_clientObject)) : nullptr;
}

inline Collider* colliderOf(ObjectId id) {
  return static_cast<Collider*>(static_cast<Component*>(SlotTable::get(id)));
}
inline GameObject* objectOf(ObjectId id) { return static_cast<GameObject*>(SlotTable::get(id)); }

// Only pairs with a trigger, on layers that touch, are of interest to the contact pass.
struct PairFilter : btOverlapFilterCallback {
  const uint32_t* layerMasks = nullptr;  // bit b of entry a: layers a and b touch
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
    ColliderEntry* ea = entryOf(a);
    ColliderEntry* eb = entryOf(b);
    return ea && eb && (ea->trigger || eb->trigger) && (layerMasks[ea->layer] & layerBit(eb->layer));
  }
};

inline float boxMargin(Vec3 half) {
  float m = std::min({half.x, half.y, half.z});
  return std::min(0.02f, 0.25f * m);
}

}  // namespace physics_detail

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
  BulletMemory memory;  // before every Bullet member
  btDefaultCollisionConfiguration config{smallPools()};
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
    en.dropShape();
    void* at = en.shapeStore;
    switch (en.kind) {
      case ColliderShape::Box: {
        auto* b = new (at) btBoxShape(toBt(en.dims));
        b->setMargin(boxMargin(en.dims));
        en.shape = b;
        break;
      }
      case ColliderShape::Sphere: en.shape = new (at) btSphereShape(en.dims.x); break;
      case ColliderShape::Capsule:
        en.shape = new (at) btCapsuleShape(en.dims.x, std::max(0.0f, en.dims.y - 2 * en.dims.x));
        break;
    }
    en.obj.setCollisionShape(en.shape);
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

  // Overlap test: closed forms where they apply, else GJK alone (physics_narrow.cpp).
  static bool touches(const btCollisionObject* a, const btCollisionObject* b);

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

}  // namespace velto
