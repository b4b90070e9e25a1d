// The narrow phase: whether two colliders' shapes touch.
#include "engine/physics_impl.h"

namespace velto {

namespace {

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

}  // namespace

bool Physics::Impl::touches(const btCollisionObject* a, const btCollisionObject* b) {
  // GJK alone (no penetration depth needed); the solver measures the shapes' cores, so
  // their margins are taken off.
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

}  // namespace velto
