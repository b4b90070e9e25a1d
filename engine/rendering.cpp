/*
 * Converts between world points and screen pixels, and keeps a shadow disc under its parent. Both
 * directions pass through view space and the same projection, so one undoes the other only for the
 * same screen size. The ray through a pixel comes from converting it back at two depths.
 */
#include "engine/rendering.h"

#include "engine/object.h"

namespace velto {

// --- Camera ----------------------------------------------------------------------------------

Mat4 Camera::viewMatrix() const { return Mat4::view(owner()->position(), owner()->rotation()); }

Mat4 Camera::projection(float aspect) const {
  return orthographic ? Mat4::ortho(orthographicSize, aspect, nearClip, farClip)
                      : Mat4::perspective(fieldOfView, aspect, nearClip, farClip);
}

Vec3 Camera::worldToScreen(Vec3 world, Vec2 screen) const {
  float aspect = screen.y > 0 ? screen.x / screen.y : 1;
  Vec3 v = viewMatrix().transformPoint(world);  // view space: +z forward
  Vec4 c = projection(aspect) * Vec4{v.x, v.y, v.z, 1};
  // In perspective w follows the depth, so a point level with the camera would divide by zero;
  // larger negative values keep their sign.
  float w = orthographic ? 1.0f : (std::fabs(c.w) > 1e-8f ? c.w : 1e-8f);
  return {(c.x / w * 0.5f + 0.5f) * screen.x, (c.y / w * 0.5f + 0.5f) * screen.y, v.z};
}

Vec3 Camera::screenToWorld(Vec3 sp, Vec2 screen) const {
  float aspect = screen.y > 0 ? screen.x / screen.y : 1;
  // Maps pixels to -1..1: x = 600 on a screen 800 wide gives 0.5.
  float nx = sp.x / screen.x * 2 - 1, ny = sp.y / screen.y * 2 - 1;
  Mat4 P = projection(aspect);
  Vec3 view;
  if (orthographic) {
    view = {nx / P.at(0, 0), ny / P.at(1, 1), sp.z};
  } else {
    // clip.x = P00 * x, w = z  =>  x = nx * z / P00
    view = {nx * sp.z / P.at(0, 0), ny * sp.z / P.at(1, 1), sp.z};
  }
  return owner()->position() + owner()->rotation().rotate(view);
}

void Camera::screenRay(Vec2 px, Vec2 screen, Vec3& origin, Vec3& dir) const {
  Vec3 a = screenToWorld({px.x, px.y, nearClip}, screen);
  Vec3 b = screenToWorld({px.x, px.y, nearClip + 1}, screen);
  origin = a;
  dir = (b - a).normalized();
}

// The disc moves even while hidden, so it is in place when shown again. A parent exactly minHeight
// above the plane still hides it.
void BlobShadow::onLateUpdate() {
  GameObject* o = owner();
  GameObject* p = o->parent();
  if (!p) return;
  Vec3 at = p->position();
  auto* mr = o->get<MeshRenderer>();
  if (mr) mr->setEnabled(at.y - planeY > minHeight);
  o->setPosition({at.x, planeY, at.z});
}

}  // namespace velto
