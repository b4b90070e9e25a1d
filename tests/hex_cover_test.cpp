// The part of a hex prism's top that the prism lying on it hides: the renderer leaves that
// part out, so every ray from the eye to it must pass through the prism on top.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/frontend/hex_cover.h"

namespace velto::fe {
namespace {

// The renderer's matrix of a hex prism: the unit prism (corners at radius 1, y from -0.5 to 0.5)
// scaled to its corner radius and height, turned and centred.
Mat4 prism(Vec3 centre, float radius, float height, float yaw = 0, float tilt = 0) {
  return Mat4::trs(centre, Quat::euler({tilt, yaw, 0}), {radius, height, radius});
}

// Whether the segment from `a` to `b` (world) passes through the inside of the prism `m`.
bool crosses(const Mat4& m, Vec3 a, Vec3 b) {
  const Mat4 inv = m.inverse();
  const Vec3 p = inv.transformPoint(a), q = inv.transformPoint(b), d = q - p;
  float t0 = 0, t1 = 1;
  auto slab = [&](float start, float step, float lo, float hi) {
    if (std::fabs(step) < 1e-12f) return start >= lo && start <= hi;
    float ta = (lo - start) / step, tb = (hi - start) / step;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    return t0 < t1;
  };
  const float apothem = std::sqrt(3.0f) * 0.5f;
  if (!slab(p.y, d.y, -0.5f, 0.5f)) return false;
  for (float deg : {30.0f, 90.0f, 150.0f}) {
    const float c = std::cos(deg * kDeg2Rad), s = std::sin(deg * kDeg2Rad);
    if (!slab(c * p.x + s * p.z, c * d.x + s * d.z, -apothem, apothem)) return false;
  }
  return t1 - t0 > 1e-6f;
}

// Points of the top of `low` within `fraction` of the way to its rim: the inner hexagon's
// outline, where the seam comes nearest, and a grid inside it.
std::vector<Vec3> innerTop(const Mat4& low, float fraction) {
  std::vector<Vec3> pts;
  const float f = fraction * 0.999f;
  for (int i = 0; i < 6; ++i) {
    const float a0 = static_cast<float>(i) * 60 * kDeg2Rad, a1 = static_cast<float>(i + 1) * 60 * kDeg2Rad;
    for (int k = 0; k < 40; ++k) {
      const float t = static_cast<float>(k) / 40;
      pts.push_back(low.transformPoint(
          {f * (std::cos(a0) * (1 - t) + std::cos(a1) * t), 0.5f, f * (std::sin(a0) * (1 - t) + std::sin(a1) * t)}));
    }
  }
  const float apothem = std::sqrt(3.0f) * 0.5f;
  for (float x = -f; x <= f; x += f / 8)
    for (float z = -f * apothem; z <= f * apothem; z += f / 8)
      if (std::fabs(z) <= f * apothem && std::fabs(x) * apothem + std::fabs(z) * 0.5f <= f * apothem)
        pts.push_back(low.transformPoint({x, 0.5f, z}));
  return pts;
}

TEST(HexTopHidden, EveryRayToTheLeftOutPartPassesThroughThePrismOnTop) {
  // The hexa board's sizes: tiles 0.5 across the corners and 0.4 high, 0.45 apart (a seam of
  // 0.05); cells 0.55 and 0.5 high with the first tile on them; the game's camera.
  const Vec3 camera{0, 15, -12};
  struct Case {
    std::string name;
    Mat4 low, up;
    Vec3 eye;
    float atLeast;  // the fraction the layout should reach; 0: any, -1: none at all
  };
  const std::vector<Case> cases = {
      {"tile on tile, board centre", prism({0, 0.45f, 0}, 0.5f, 0.4f), prism({0, 0.9f, 0}, 0.5f, 0.4f), camera, 0.8f},
      {"tile on tile, far corner, high up", prism({3, 3.2f, 3}, 0.5f, 0.4f), prism({3, 3.65f, 3}, 0.5f, 0.4f), camera,
       0.7f},
      {"tile on tile, near side", prism({-2.6f, 0.45f, -2.5f}, 0.5f, 0.4f), prism({-2.6f, 0.9f, -2.5f}, 0.5f, 0.4f),
       camera, 0.8f},
      {"tile on a cell", prism({1, 0, 1}, 0.55f, 0.5f), prism({1, 0.45f, 1}, 0.5f, 0.4f), camera, 0.8f},
      {"turned alike", prism({0, 0.45f, 0}, 0.5f, 0.4f, 25), prism({0, 0.9f, 0}, 0.5f, 0.4f, 25), camera, 0.8f},
      {"shifted a little", prism({0, 0.45f, 0}, 0.5f, 0.4f), prism({0.05f, 0.9f, 0}, 0.5f, 0.4f), camera, 0.6f},
      {"wide seam", prism({0, 0.45f, 0}, 0.5f, 0.4f), prism({0, 1.05f, 0}, 0.5f, 0.4f), camera, 0},
      {"low eye", prism({0, 0.45f, 0}, 0.5f, 0.4f), prism({0, 0.9f, 0}, 0.5f, 0.4f), {0, 1.2f, -6}, -1},
      {"eye level with the seam", prism({0, 0.45f, 0}, 0.5f, 0.4f), prism({0, 0.9f, 0}, 0.5f, 0.4f), {0, 0.67f, -6},
       -1},
      {"eye below the top", prism({0, 0.45f, 0}, 0.5f, 0.4f), prism({0, 0.9f, 0}, 0.5f, 0.4f), {0, 0.5f, -6}, -1},
      {"turned apart", prism({0, 0.45f, 0}, 0.5f, 0.4f), prism({0, 0.9f, 0}, 0.5f, 0.4f, 30), camera, -1},
      {"tilted on top", prism({0, 0.45f, 0}, 0.5f, 0.4f), prism({0, 0.9f, 0}, 0.5f, 0.4f, 0, 10), camera, -1},
      {"overlapping", prism({0, 0.45f, 0}, 0.5f, 0.4f), prism({0, 0.6f, 0}, 0.5f, 0.4f), camera, -1},
      {"smaller on top", prism({0, 0.45f, 0}, 0.5f, 0.4f), prism({0, 0.9f, 0}, 0.3f, 0.4f), camera, 0},
  };
  for (const Case& c : cases) {
    const float f = hexTopHidden(c.low, c.up, c.eye);
    EXPECT_GE(f, 0.0f) << c.name;
    EXPECT_LT(f, 1.0f) << c.name;
    if (c.atLeast > 0) {
      EXPECT_GE(f, c.atLeast) << c.name;
    }
    if (c.atLeast < 0) {
      EXPECT_EQ(f, 0.0f) << c.name;
    }
    if (f <= 0) continue;
    int seen = 0;
    for (Vec3 p : innerTop(c.low, f))
      if (!crosses(c.up, p, c.eye)) ++seen;
    EXPECT_EQ(seen, 0) << c.name << ": points of the left-out part in sight, fraction " << f;
  }
}

}  // namespace
}  // namespace velto::fe
