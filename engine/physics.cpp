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
//
// This file holds the world, the contacts, the queries and the pointer; physics_narrow.cpp
// whether two shapes touch; physics_controller.cpp the character controller. Their shared
// records are in physics_impl.h.
#include "engine/physics_impl.h"
#include "engine/class_builder.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/rendering.h"
#include "engine/time.h"

namespace velto {

namespace {

// Bullet's memory (broadphase proxies and tree nodes, pair arrays) from the engine's free
// lists by size: colliders that come and go with goods and notes, and proxies moving between
// the broadphase's trees, reuse blocks instead of calling malloc. A block carries its size in
// front (Bullet frees by pointer alone).
constexpr std::size_t kBulletHeader = 16;  // keeps Bullet's own alignment padding valid
void* bulletAlloc(size_t n) {
  auto* p = static_cast<unsigned char*>(detail::allocateRoutineFrame(n + kBulletHeader));
  std::memcpy(p, &n, sizeof n);
  return p + kBulletHeader;
}
void bulletFree(void* q) {
  if (!q) return;
  unsigned char* p = static_cast<unsigned char*>(q) - kBulletHeader;
  size_t n;
  std::memcpy(&n, p, sizeof n);
  detail::freeRoutineFrame(p, n + kBulletHeader);
}

}  // namespace

physics_detail::BulletMemory::BulletMemory() {
  static const bool once = (btAlignedAllocSetCustom(bulletAlloc, bulletFree), true);
  (void)once;
}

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

}  // namespace velto
