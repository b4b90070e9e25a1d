// The character controller: an upright capsule moved by collide-and-slide against solid
// colliders, then pushed out of what it still overlaps.
#include "engine/physics_impl.h"

namespace velto {

namespace {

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

}  // namespace

void Physics::moveController(CharacterController& cc, Vec3 delta) {
  GameObject* self = cc.owner();
  auto* en = static_cast<ColliderEntry*>(cc.slot_.entry);
  if (!en || !en->inWorld) {
    self->setPosition(self->position() + delta);
    return;
  }
  Impl& im = *impl_;
  im.sync(*en);
  auto* capsule = static_cast<btCapsuleShape*>(en->shape);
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
