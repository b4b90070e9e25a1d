// Unit meshes made in code. Sizes and centres of MeshRenderer scale and move them.
#include <algorithm>
#include <cmath>

#include "app/frontend/frontend_internal.h"
#include "engine/rendering.h"

namespace velto::fe {

namespace {

void push(std::vector<Vertex>& v, Vec3 p, Vec3 n, float u, float t, float edge) {
  v.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {u, t}, edge});
}

void quad(std::vector<Vertex>& v, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
  push(v, a, n, 0, 0, 0); push(v, b, n, 1, 0, 0); push(v, c, n, 1, 1, 0);
  push(v, a, n, 0, 0, 0); push(v, c, n, 1, 1, 0); push(v, d, n, 0, 1, 0);
}

void hexPrism(std::vector<Vertex>& v) {
  const float h = 0.5f;
  Vec3 c[6];
  for (int i = 0; i < 6; ++i) {
    float a = i * 60.0f * kDeg2Rad;
    c[i] = {std::cos(a), 0, std::sin(a)};
  }
  // Top: a fan from the centre whose rim normals lean outwards, so the tile reads as bevelled,
  // made as a ring: each inner corner (edge kHexInnerCorner) carries its rim corner's values
  // and is placed by the vertex stage a per-instance fraction of the way out from the centre,
  // with the values the fan has there. At 0 the ring is the fan; a top covered by a tile lying
  // on it is drawn as the band of its rim that the seam between them can show.
  for (int i = 0; i < 6; ++i) {
    Vec3 a = c[i], b = c[(i + 1) % 6];
    Vec3 na = (Vec3{a.x * 0.35f, 1, a.z * 0.35f}).normalized(), nb = (Vec3{b.x * 0.35f, 1, b.z * 0.35f}).normalized();
    const float ua = a.x * 0.5f + 0.5f, va = a.z * 0.5f + 0.5f, ub = b.x * 0.5f + 0.5f, vb = b.z * 0.5f + 0.5f;
    // Wound as windOutwards winds the rest (its test cannot see the inner corners' places).
    push(v, {a.x, h, a.z}, na, ua, va, kHexInnerCorner);
    push(v, {b.x, h, b.z}, nb, ub, vb, kHexInnerCorner);
    push(v, {b.x, h, b.z}, nb, ub, vb, 1);
    push(v, {a.x, h, a.z}, na, ua, va, kHexInnerCorner);
    push(v, {b.x, h, b.z}, nb, ub, vb, 1);
    push(v, {a.x, h, a.z}, na, ua, va, 1);
  }
  // Bottom.
  for (int i = 0; i < 6; ++i) {
    Vec3 a = c[i], b = c[(i + 1) % 6];
    push(v, {0, -h, 0}, {0, -1, 0}, 0.5f, 0.5f, -1);
    push(v, {a.x, -h, a.z}, {0, -1, 0}, a.x * 0.5f + 0.5f, a.z * 0.5f + 0.5f, -1);
    push(v, {b.x, -h, b.z}, {0, -1, 0}, b.x * 0.5f + 0.5f, b.z * 0.5f + 0.5f, -1);
  }
  // Sides: edge runs -1 at the bottom rim to +1 at the top rim.
  for (int i = 0; i < 6; ++i) {
    Vec3 a = c[i], b = c[(i + 1) % 6];
    Vec3 n = (Vec3{(a.x + b.x) * 0.5f, 0, (a.z + b.z) * 0.5f}).normalized();
    float u0 = i / 6.0f, u1 = (i + 1) / 6.0f;
    push(v, {a.x, -h, a.z}, n, u0, 0, -1); push(v, {b.x, -h, b.z}, n, u1, 0, -1); push(v, {b.x, h, b.z}, n, u1, 1, 1);
    push(v, {a.x, -h, a.z}, n, u0, 0, -1); push(v, {b.x, h, b.z}, n, u1, 1, 1); push(v, {a.x, h, a.z}, n, u0, 1, 1);
  }
}

void box(std::vector<Vertex>& v) {
  const float s = 0.5f;
  quad(v, {-s, -s, -s}, {s, -s, -s}, {s, s, -s}, {-s, s, -s}, {0, 0, -1});
  quad(v, {s, -s, s}, {-s, -s, s}, {-s, s, s}, {s, s, s}, {0, 0, 1});
  quad(v, {-s, -s, s}, {-s, -s, -s}, {-s, s, -s}, {-s, s, s}, {-1, 0, 0});
  quad(v, {s, -s, -s}, {s, -s, s}, {s, s, s}, {s, s, -s}, {1, 0, 0});
  quad(v, {-s, s, -s}, {s, s, -s}, {s, s, s}, {-s, s, s}, {0, 1, 0});
  quad(v, {-s, -s, s}, {s, -s, s}, {s, -s, -s}, {-s, -s, -s}, {0, -1, 0});
}

void cylinder(std::vector<Vertex>& v) {
  const int n = 28;
  const float r = 0.5f, h = 0.5f;
  for (int i = 0; i < n; ++i) {
    float a0 = i * 2 * kPi / n, a1 = (i + 1) * 2 * kPi / n;
    Vec3 p0{std::cos(a0) * r, 0, std::sin(a0) * r}, p1{std::cos(a1) * r, 0, std::sin(a1) * r};
    Vec3 n0 = p0.normalized(), n1 = p1.normalized();
    float u0 = static_cast<float>(i) / n, u1 = static_cast<float>(i + 1) / n;
    push(v, {p0.x, -h, p0.z}, n0, u0, 0, 0); push(v, {p1.x, -h, p1.z}, n1, u1, 0, 0); push(v, {p1.x, h, p1.z}, n1, u1, 1, 0);
    push(v, {p0.x, -h, p0.z}, n0, u0, 0, 0); push(v, {p1.x, h, p1.z}, n1, u1, 1, 0); push(v, {p0.x, h, p0.z}, n0, u0, 1, 0);
    push(v, {0, h, 0}, {0, 1, 0}, 0.5f, 0.5f, 0); push(v, {p1.x, h, p1.z}, {0, 1, 0}, p1.x + 0.5f, p1.z + 0.5f, 0);
    push(v, {p0.x, h, p0.z}, {0, 1, 0}, p0.x + 0.5f, p0.z + 0.5f, 0);
    push(v, {0, -h, 0}, {0, -1, 0}, 0.5f, 0.5f, 0); push(v, {p0.x, -h, p0.z}, {0, -1, 0}, p0.x + 0.5f, p0.z + 0.5f, 0);
    push(v, {p1.x, -h, p1.z}, {0, -1, 0}, p1.x + 0.5f, p1.z + 0.5f, 0);
  }
}

// A sphere of radius 0.5 whose two halves are pushed `stretch` apart (capsule when > 0);
// the ring of quads across the equator spans the straight middle.
void sphere(std::vector<Vertex>& v, float stretch, int rings = 10, int segs = 18) {
  auto at = [&](int ring, int seg, Vec3& p, Vec3& n, float& u, float& t) {
    float th = kPi * ring / rings, ph = 2 * kPi * seg / segs;
    n = {std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)};
    p = n * 0.5f;
    p.y += (ring <= rings / 2 ? stretch : -stretch);
    u = static_cast<float>(seg) / segs;
    t = 1 - static_cast<float>(ring) / rings;
  };
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segs; ++s) {
      Vec3 p[4], n[4];
      float u[4], t[4];
      at(r, s, p[0], n[0], u[0], t[0]); at(r, s + 1, p[1], n[1], u[1], t[1]);
      at(r + 1, s + 1, p[2], n[2], u[2], t[2]); at(r + 1, s, p[3], n[3], u[3], t[3]);
      int idx[6] = {0, 1, 2, 0, 2, 3};
      for (int k : idx) push(v, p[k], n[k], u[k], t[k], 0);
    }
  }
}

// Every triangle counter-clockwise seen from outside (the meshes are convex and centred on the
// origin); triangles of no area (the poles of a sphere) are dropped. A hex top's ring, whose
// inner corners are placed when drawn, is wound by its maker.
void windOutwards(std::vector<Vertex>& v) {
  size_t out = 0;
  for (size_t i = 0; i + 2 < v.size(); i += 3) {
    auto at = [&](size_t k) { return Vec3{v[k].p[0], v[k].p[1], v[k].p[2]}; };
    const Vec3 a = at(i), b = at(i + 1), c = at(i + 2);
    const Vec3 n = cross(b - a, c - a);
    const bool ring = v[i].edge == kHexInnerCorner || v[i + 1].edge == kHexInnerCorner || v[i + 2].edge == kHexInnerCorner;
    if (!ring && n.length() < 1e-9f) continue;
    v[out] = v[i];
    v[out + 1] = v[i + 1];
    v[out + 2] = v[i + 2];
    if (!ring && dot(n, a + b + c) < 0) std::swap(v[out + 1], v[out + 2]);
    out += 3;
  }
  v.resize(out);
}

}  // namespace

bool closedMesh(MeshKind kind) { return kind != MeshKind::Quad && kind != MeshKind::Plane && kind != MeshKind::None; }

std::vector<Vertex> buildCoarseRound(MeshKind kind, int level) {
  // Rings and segments by level: the silhouette stays within about half a pixel of a true
  // circle at the sizes the renderer picks each level for.
  static constexpr int kRings[kRoundLevels] = {8, 6, 4}, kSegs[kRoundLevels] = {14, 10, 8};
  level = std::clamp(level, 1, kRoundLevels);
  std::vector<Vertex> v;
  sphere(v, kind == MeshKind::Capsule ? 0.5f : 0.0f, kRings[level - 1], kSegs[level - 1]);
  windOutwards(v);
  return v;
}

std::vector<Vertex> buildMesh(MeshKind kind) {
  std::vector<Vertex> v;
  switch (kind) {
    case MeshKind::HexPrism: hexPrism(v); break;
    case MeshKind::Box: box(v); break;
    case MeshKind::Cylinder: cylinder(v); break;
    case MeshKind::Capsule: sphere(v, 0.5f); break;
    case MeshKind::Sphere: sphere(v, 0); break;
    case MeshKind::Quad: quad(v, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1}); break;
    case MeshKind::Plane: quad(v, {-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, {0, 1, 0}); break;
    case MeshKind::None: break;
  }
  if (closedMesh(kind)) windOutwards(v);
  return v;
}

}  // namespace velto::fe
