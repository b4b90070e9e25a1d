/*
 * Moves each listed wall's alpha towards faded or opaque once a frame. InTheWay builds a world box
 * for the wall and tests it against lines from this object to several heights on the target; one
 * hit is enough. onLateUpdate turns the answer into a goal and steps towards it at a steady rate,
 * so the material itself holds the fade's progress.
 */
#include "game/store/WallFade.h"

#include <algorithm>
#include <cmath>

#include "engine/rendering.h"
#include "engine/time.h"
#include "game/store/CameraFollow.h"

namespace velto::game {

namespace {
/// Whether the segment a -> b meets the box [lo, hi] (slab test).
bool segmentHitsBox(Vec3 a, Vec3 b, Vec3 lo, Vec3 hi) {
  // [t0, t1] is the part of the segment inside all slabs so far. From x 0 to 10, a slab 4..6
  // leaves [0.4, 0.6]; if y then gives [0.7, 0.9], t0 passes t1 and the box is missed.
  float t0 = 0, t1 = 1;
  const float from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z};
  const float mn[3] = {lo.x, lo.y, lo.z}, mx[3] = {hi.x, hi.y, hi.z};
  for (int i = 0; i < 3; ++i) {
    const float d = to[i] - from[i];
    if (std::fabs(d) < 1e-6f) {
      if (from[i] < mn[i] || from[i] > mx[i]) return false;
      continue;
    }
    float ta = (mn[i] - from[i]) / d, tb = (mx[i] - from[i]) / d;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  return true;
}
}  // namespace

void WallFade::onStart() {
  if (target.get()) return;
  if (auto* follow = gameObject().get<CameraFollow>()) target = follow->camTarget;
}

bool WallFade::InTheWay(const MeshRenderer& wall) const {
  const GameObject* t = target.get();
  if (!t) return false;
  const GameObject& w = wall.gameObject();
  const Vec3 s = w.lossyScale();
  const Vec3 half{wall.size.x * s.x * 0.5f, wall.size.y * s.y * 0.5f, wall.size.z * s.z * 0.5f};
  const Vec3 c = w.position() + wall.center;
  const Vec3 lo = c - half, hi = c + half;
  const Vec3 eye = gameObject().position(), feet = t->position();
  for (float h : kSightHeights)
    if (segmentHitsBox(eye, feet + Vec3{0, h, 0}, lo, hi)) return true;
  return false;
}

void WallFade::onLateUpdate() {
  if (!target.get()) return;
  // At 0.05 s a frame and 0.2 s a fade, step is 0.25; times the span of 0.8 the alpha moves 0.2,
  // so four frames fade a wall.
  const float step = fadeSeconds > 0 ? static_cast<float>(engine().time.deltaTime) / fadeSeconds : 1.0f;
  const float span = 1.0f - fadedAlpha;
  for (Ref<MeshRenderer>& ref : walls) {
    MeshRenderer* wall = ref.get();
    if (!wall) continue;
    const float goal = InTheWay(*wall) ? fadedAlpha : 1.0f;
    const float now = wall->sharedMaterial ? wall->sharedMaterial->color.a : 1.0f;
    if (now == goal) continue;  // the shared look stays shared until a wall first fades
    const float delta = span * step;
    // Clamping lands exactly on goal, which the equality test above relies on to stop.
    const float next = now < goal ? std::min(goal, now + delta) : std::max(goal, now - delta);
    wall->material().color.a = next;
  }
}

}  // namespace velto::game
