// How much of a hex prism's top the prism lying on it hides from an eye: pure geometry, kept
// apart from the renderer so that it can be checked without a GL context.
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/math.h"

namespace velto::fe {

/// For two unit hex prisms (corners at radius 1 in x and z, y from -0.5 to 0.5) placed by the
/// world matrices `low` and `up`, `up` lying on `low`: the fraction of the way from the top's
/// centre to its rim within which no ray from `eye` reaches the top of `low` without passing
/// through `up` (the ring outside it is what the seam between them can show). 0 when that
/// cannot be shown: either prism tilted or not a regular hexagon, the hexagons turned apart,
/// the prisms overlapping, or the eye not above the top.
inline float hexTopHidden(const Mat4& low, const Mat4& up, Vec3 eye) {
  constexpr float kTol = 1e-4f;
  auto column = [](const Mat4& m, int c) { return Vec3{m.at(0, c), m.at(1, c), m.at(2, c)}; };
  auto regular = [&](const Mat4& m) {
    const Vec3 a = column(m, 0), b = column(m, 1), c = column(m, 2);
    const float r = a.length();
    return r > 0 && b.y > 0 && std::fabs(b.x) <= kTol * b.y && std::fabs(b.z) <= kTol * b.y &&
           std::fabs(a.y) <= kTol * r && std::fabs(c.y) <= kTol * r && std::fabs(c.length() - r) <= kTol * r &&
           std::fabs(dot(a, c)) <= kTol * r * r;
  };
  if (!regular(low) || !regular(up)) return 0;
  const Vec3 la = column(low, 0), lc = column(low, 2), ua = column(up, 0), uc = column(up, 2);
  const float lr = la.length(), ur = ua.length();
  // The same turn about the vertical: the hexagons' sides parallel.
  if ((la * (1 / lr) - ua * (1 / ur)).length() > kTol || (lc * (1 / lr) - uc * (1 / ur)).length() > kTol) return 0;
  const float lowTop = low.at(1, 3) + 0.5f * low.at(1, 1);
  const float gap = up.at(1, 3) - 0.5f * up.at(1, 1) - lowTop;
  if (gap < -kTol * low.at(1, 1)) return 0;  // the prisms overlap
  // A ray from the eye to the top falls at least rise / run: through the seam it reaches no
  // further in than the gap times run / rise past the sides of the prism on top.
  const float dx = low.at(0, 3) - eye.x, dz = low.at(2, 3) - eye.z;
  const float rise = eye.y - lowTop, run = std::sqrt(dx * dx + dz * dz) + lr;
  if (rise <= 0) return 0;
  const float ox = up.at(0, 3) - low.at(0, 3), oz = up.at(2, 3) - low.at(2, 3);
  const float reach = std::max(gap, 0.0f) * run / rise + std::sqrt(ox * ox + oz * oz) + 1e-3f * ur;
  // The inner corners that far inside the sides of the prism on top (apothems: radius * cos 30).
  const float apothem = std::sqrt(3.0f) * 0.5f;
  return std::clamp((ur * apothem - reach) / (lr * apothem), 0.0f, 0.98f);
}

}  // namespace velto::fe
