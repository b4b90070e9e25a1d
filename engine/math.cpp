/*
 * Rotation and matrix maths for placing objects and viewing them. A position and a quaternion
 * become a matrix in trs, view inverts such a matrix, and the projections take view space to clip
 * space. Vectors are columns, so in a product the right-hand matrix acts first.
 */
#include "engine/math.h"

namespace velto {

Vec3 Quat::toEuler() const {
  // Inverse of Y * X * Z. Rotation matrix elements from the quaternion.
  Quat q = normalized();
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z, wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  float m12 = 2 * (yz - wx);  // row 1, col 2
  // Rounding can push the sine just past 1, where asin would return NaN.
  float sx = std::clamp(-m12, -1.0f, 1.0f);
  float ex = std::asin(sx);
  float ey, ez;
  if (std::fabs(sx) < 0.9999f) {
    ey = std::atan2(2 * (xz + wy), 1 - 2 * (xx + yy));
    ez = std::atan2(2 * (xy + wz), 1 - 2 * (xx + zz));
  } else {
    // Within about 0.8 degrees of straight up or down, yaw and roll turn about nearly the same
    // axis and cannot be told apart. Roll is set to 0 and yaw carries the whole turn.
    ey = std::atan2(-(2 * (xz - wy)), 1 - 2 * (yy + zz));
    ez = 0;
  }
  // Maps -90 to 270. Noise just below a full turn, such as 359.9999, becomes 0.
  auto wrap = [](float d) { d = std::fmod(d, 360.0f); if (d < 0) d += 360.0f; if (d >= 359.9995f) d = 0; return d; };
  return {wrap(ex * kRad2Deg), wrap(ey * kRad2Deg), wrap(ez * kRad2Deg)};
}

Quat slerp(Quat a, Quat b, float t) {
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // q and -q are the same rotation; flipping one takes the shorter way round.
  if (d < 0) { b = {-b.x, -b.y, -b.z, -b.w}; d = -d; }
  // For nearly equal rotations sin(th) approaches 0 and the division below would lose precision,
  // so a normalised lerp stands in.
  if (d > 0.9995f) {
    Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    return r.normalized();
  }
  float th = std::acos(d), s = std::sin(th);
  float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
  return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
}

Quat lookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.normalized();
  if (f.lengthSq() < 1e-12f) return Quat::identity();
  Vec3 r = cross(up, f).normalized();
  // An `up` parallel to forward gives no right vector, so world z replaces it: forward (0, 1, 0)
  // gives r = (-1, 0, 0). If forward lies along z too, x is used.
  if (r.lengthSq() < 1e-12f) r = cross(Vec3{0, 0, 1}, f).normalized();
  if (r.lengthSq() < 1e-12f) r = Vec3{1, 0, 0};
  Vec3 u = cross(f, r);
  // Matrix columns r, u, f -> quaternion.
  float m00 = r.x, m11 = u.y, m22 = f.z, tr = m00 + m11 + m22;
  Quat q;
  // Each branch first solves for a component that is large enough, since s is four times that
  // component and divides the others.
  if (tr > 0) {
    float s = std::sqrt(tr + 1.0f) * 2;
    q = {(u.z - f.y) / s, (f.x - r.z) / s, (r.y - u.x) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (u.x + r.y) / s, (f.x + r.z) / s, (u.z - f.y) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(u.x + r.y) / s, 0.25f * s, (f.y + u.z) / s, (f.x - r.z) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(f.x + r.z) / s, (f.y + u.z) / s, 0.25f * s, (r.y - u.x) / s};
  }
  return q.normalized();
}

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int rr = 0; rr < 4; ++rr) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += at(rr, k) * o.at(k, c);
      r.at(rr, c) = s;
    }
  return r;
}

Vec4 Mat4::operator*(Vec4 v) const {
  return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z + at(0, 3) * v.w,
          at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z + at(1, 3) * v.w,
          at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z + at(2, 3) * v.w,
          at(3, 0) * v.x + at(3, 1) * v.y + at(3, 2) * v.z + at(3, 3) * v.w};
}

Vec3 Mat4::transformPoint(Vec3 p) const {
  Vec4 r = *this * Vec4{p.x, p.y, p.z, 1};
  // A w near zero has no finite projection; the point is then left undivided.
  float w = std::fabs(r.w) > 1e-12f ? r.w : 1.0f;
  return {r.x / w, r.y / w, r.z / w};
}

Mat4 Mat4::inverse() const {
  // Gauss-Jordan on a copy; matrices here are always invertible (TRS, projection).
  double a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) { a[r][c] = at(r, c); a[r][c + 4] = (r == c) ? 1 : 0; }
  for (int c = 0; c < 4; ++c) {
    int piv = c;
    // Taking the largest entry as pivot limits rounding error and avoids dividing by a zero on the
    // diagonal.
    for (int r = c + 1; r < 4; ++r) if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
    // Without a usable pivot, as with a zero scale, the result is the identity.
    if (std::fabs(a[piv][c]) < 1e-20) return Mat4{};
    if (piv != c) for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[piv][k]);
    double d = a[c][c];
    for (int k = 0; k < 8; ++k) a[c][k] /= d;
    for (int r = 0; r < 4; ++r) if (r != c) {
      double f = a[r][c];
      if (f != 0) for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
    }
  }
  Mat4 out;
  for (int r = 0; r < 4; ++r) for (int c = 0; c < 4; ++c) out.at(r, c) = static_cast<float>(a[r][c + 4]);
  return out;
}

Mat4 Mat4::trs(Vec3 t, Quat q, Vec3 s) {
  Mat4 m;
  // The columns are the rotated axes times their scale, so a point is scaled, then rotated, then
  // moved.
  Vec3 cx = q.rotate({1, 0, 0}) * s.x, cy = q.rotate({0, 1, 0}) * s.y, cz = q.rotate({0, 0, 1}) * s.z;
  m.at(0, 0) = cx.x; m.at(1, 0) = cx.y; m.at(2, 0) = cx.z;
  m.at(0, 1) = cy.x; m.at(1, 1) = cy.y; m.at(2, 1) = cy.z;
  m.at(0, 2) = cz.x; m.at(1, 2) = cz.y; m.at(2, 2) = cz.z;
  m.at(0, 3) = t.x; m.at(1, 3) = t.y; m.at(2, 3) = t.z;
  return m;
}

// The camera looks along its +z; clip space uses OpenGL's conventions (-1..1 depth).
Mat4 Mat4::perspective(float fovYDeg, float aspect, float n, float f) {
  Mat4 m;
  float t = 1.0f / std::tan(fovYDeg * kDeg2Rad * 0.5f);
  for (float& v : m.m) v = 0;
  m.at(0, 0) = t / aspect;
  m.at(1, 1) = t;
  m.at(2, 2) = (f + n) / (f - n);
  m.at(2, 3) = -2 * f * n / (f - n);
  // w becomes the view depth. At z = n the depth is -n / n = -1, and at z = f it is f / f = 1.
  m.at(3, 2) = 1;
  return m;
}

Mat4 Mat4::ortho(float hh, float aspect, float n, float f) {
  Mat4 m;
  m.at(0, 0) = 1.0f / (hh * aspect);
  m.at(1, 1) = 1.0f / hh;
  m.at(2, 2) = 2.0f / (f - n);
  m.at(2, 3) = -(f + n) / (f - n);
  return m;
}

// World space is left-handed like most game engines (x right, y up, z forward), so the
// view space needs no mirror: the camera's +z is the viewing direction.
Mat4 Mat4::view(Vec3 eye, Quat rot) { return Mat4::trs(eye, rot, {1, 1, 1}).inverse(); }

float deltaAngle(float a, float b) {
  // fmod keeps the sign of b - a, so both ends need folding: from 350 to 10 gives -340, then 20.
  float d = std::fmod(b - a, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

}  // namespace velto
