/*
 * Implements the per-frame and on-demand behaviour of the engine's camera, interface, animation,
 * particle and audio components. Camera methods convert between world and screen through the same
 * view and projection, and interface rectangles are computed on request by walking up the parents.
 * The animator's onUpdate picks states from named parameters and onLateUpdate eases its motions;
 * motionOffset then turns both into a displacement without changing anything. Sounds are announced
 * as engine events and handed to the audio backend when there is one.
 */
#include "engine/components.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/navigation.h"
#include "engine/physics.h"

namespace velto {

// --- Camera ----------------------------------------------------------------------------------

Mat4 Camera::viewMatrix() const { return Mat4::view(owner()->position(), owner()->rotation()); }

Mat4 Camera::projection(float aspect) const {
  return orthographic ? Mat4::ortho(orthographicSize, aspect, nearClip, farClip)
                      : Mat4::perspective(fieldOfView, aspect, nearClip, farClip);
}

// Returns pixels in x and y and the view depth in z, the form screenToWorld takes back. A
// normalized x of 0.5 on an 800 pixel wide screen gives (0.25 + 0.5) * 800 = 600.
Vec3 Camera::worldToScreen(Vec3 world, Vec2 screen) const {
  float aspect = screen.y > 0 ? screen.x / screen.y : 1;
  Vec3 v = viewMatrix().transformPoint(world);  // view space: +z forward
  Vec4 c = projection(aspect) * Vec4{v.x, v.y, v.z, 1};
  // An orthographic projection needs no perspective divide; otherwise a w near zero, from a point
  // level with the camera, is replaced so the division stays finite.
  float w = orthographic ? 1.0f : (std::fabs(c.w) > 1e-8f ? c.w : 1e-8f);
  return {(c.x / w * 0.5f + 0.5f) * screen.x, (c.y / w * 0.5f + 0.5f) * screen.y, v.z};
}

Vec3 Camera::screenToWorld(Vec3 sp, Vec2 screen) const {
  float aspect = screen.y > 0 ? screen.x / screen.y : 1;
  // Undoes the pixel mapping of worldToScreen: 600 of 800 pixels becomes 0.5.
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
  // Two depths under the same pixel give the direction, which works for both projections; the ray
  // starts on the near plane, not at the camera.
  Vec3 a = screenToWorld({px.x, px.y, nearClip}, screen);
  Vec3 b = screenToWorld({px.x, px.y, nearClip + 1}, screen);
  origin = a;
  dir = (b - a).normalized();
}

void BlobShadow::onLateUpdate() {
  GameObject* o = owner();
  GameObject* p = o->parent();
  if (!p) return;
  Vec3 at = p->position();
  auto* mr = o->get<MeshRenderer>();
  // Only the renderer is switched, so the shadow keeps following its parent while hidden.
  if (mr) mr->setEnabled(at.y - planeY > minHeight);
  o->setPosition({at.x, planeY, at.z});
}

// --- Interface rectangles --------------------------------------------------------------------

float Canvas::scaleFor(Vec2 screen) const {
  return referenceSize.y > 0 ? screen.y / referenceSize.y : 1;
}

Vec4 RectTransform::screenRect(Vec2 screen) const {
  // Parent rectangle: the parent's RectTransform, or the whole screen at a canvas.
  const GameObject* o = owner();
  Vec4 pr{0, 0, screen.x, screen.y};
  float scale = 1;
  const Canvas* canvas = o->getInParent<Canvas>();
  if (canvas) scale = canvas->scaleFor(screen);
  // Under a canvas the parent area is the whole screen; sizes scale with the height.
  if (o->parent())
    if (auto* prt = o->parent()->get<RectTransform>()) pr = prt->screenRect(screen);
  // The anchors span a part of the parent rectangle, and sizeDelta is added to that span. With
  // both anchors and the pivot at 0.5, a 960x540 screen and a reference height of 1080, the scale
  // is 0.5: a sizeDelta.x of 200 gives w = 100, px = 480 and a left edge of 430.
  float x0 = pr.x + pr.z * anchorMin.x, x1 = pr.x + pr.z * anchorMax.x;
  float y0 = pr.y + pr.w * anchorMin.y, y1 = pr.y + pr.w * anchorMax.y;
  float w = (x1 - x0) + sizeDelta.x * scale;
  float h = (y1 - y0) + sizeDelta.y * scale;
  Vec3 ls = o->localScale();
  float px = x0 + (x1 - x0) * pivot.x + anchoredPosition.x * scale;
  float py = y0 + (y1 - y0) * pivot.y + anchoredPosition.y * scale;
  // Local scale is applied after the pivot point is fixed, so the rectangle grows or shrinks
  // around its pivot.
  w *= ls.x;
  h *= ls.y;
  return {px - w * pivot.x, py - h * pivot.y, w, h};
}

bool RectTransform::contains(Vec2 p, Vec2 screen) const {
  Vec4 r = screenRect(screen);
  // A negative local scale yields a negative width or height, so the edges are sorted before the
  // test.
  float x0 = std::min(r.x, r.x + r.z), x1 = std::max(r.x, r.x + r.z);
  float y0 = std::min(r.y, r.y + r.w), y1 = std::max(r.y, r.y + r.w);
  return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
}

// --- Button, slider ----------------------------------------------------------------------------

void Button::click() {
  Engine& e = engine();
  e.selectedObject = owner();
  // Copy: an operation may rebind this button or destroy it.
  auto bindings = onClick;
  for (auto& b : bindings) {
    // Looked up at each turn, since an earlier operation may have destroyed this target; a missing
    // one is logged and the remaining bindings still run.
    Component* t = b.target.get();
    if (!t) {
      e.log.error("button \"" + owner()->path() + "\": its target for \"" + b.op + "\" is gone");
      continue;
    }
    callOperation(*t, b.op, b.args);
  }
}

void Slider::setValue(float v) {
  value = std::clamp(v, minValue, maxValue);
  // The fill is computed after the clamp, because normalized() describes the stored value.
  if (auto* f = fill.get()) f->fillAmount = clamp01(normalized());
}

// --- Animator, particles ---------------------------------------------------------------------

bool Animator::getBool(const std::string& p) const {
  for (auto& q : params_)
    if (q.name == p) return q.value != 0;
  return false;
}

void Animator::setParam(const std::string& p, int v, bool trigger) {
  for (auto& q : params_)
    if (q.name == p) { q.value = v; q.trigger = trigger; return; }
  params_.push_back({p, v, trigger});
}

void Animator::onUpdate() {
  stateTime += static_cast<float>(engine().time.deltaTime);
  for (auto& t : transitions) {
    // An empty `from` matches every state. Transitions are tried in list order and the first whose
    // parameter is non-zero ends the search, so at most one is taken per update.
    if (!t.from.empty() && t.from != state) continue;
    for (auto& q : params_) {
      if (q.name != t.param || q.value == 0) continue;
      // A trigger is used up by the transition it fires, even when the state is already the
      // target; other parameters stay set, and the check below keeps them from restarting the
      // state each frame.
      if (q.trigger) q.value = 0;
      if (state != t.to) play(t.to);
      return;
    }
  }
}

void Animator::onLateUpdate() {
  // Wall-clock pace: a paused game still shows a door finishing its move.
  const auto step = static_cast<float>(engine().time.unscaledDeltaTime);
  for (Motion& m : motions) {
    if (m.kind != Motion::Kind::Ease) continue;
    const float target = getBool(m.param) ? 1.0f : 0.0f;
    // Moves linearly and stops exactly at the target: a rate of 2 covers 0 to 1 in half a second.
    m.eased = m.eased < target ? std::min(target, m.eased + m.rate * step) : std::max(target, m.eased - m.rate * step);
  }
}

Vec3 Animator::motionOffset(double time) const {
  Vec3 sum{};
  if (!enabled()) return sum;
  for (const Motion& m : motions) {
    switch (m.kind) {
      case Motion::Kind::Ease: sum = sum + m.offset * m.eased; break;
      case Motion::Kind::Pulse:
        // Here rate is a duration: half a sine wave, peaking at the full offset midway, such as
        // 0.2 s into 0.4. The time test also keeps a zero rate out of the division.
        if (state == m.param && stateTime < m.rate) sum = sum + m.offset * std::sin(kPi * stateTime / m.rate);
        break;
      case Motion::Kind::Bob:
        if (m.param.empty() || getBool(m.param)) {
          // Here rate is in radians per second. The phase is wrapped in double before narrowing,
          // so long running times don't lose precision.
          const auto phase = static_cast<float>(std::fmod(time * m.rate, 2 * 3.14159265358979));
          sum = sum + m.offset * std::fabs(std::sin(phase));
        }
        break;
    }
  }
  return sum;
}

void ParticleSystem::onUpdate() {
  if (!playing) return;
  elapsed += static_cast<float>(engine().time.deltaTime);
  if (elapsed >= duration) playing = false;
}

// --- Audio -----------------------------------------------------------------------------------

void AudioSource::play() {
  Engine& e = engine();
  isPlaying = true;
  // The event goes out even without an audio backend; the listener check avoids building it for
  // nobody.
  if (e.hasEventListeners()) e.emit({{"event", "sound"}, {"manager", owner()->name}, {"name", clip.name}});
  if (e.audio) e.audio->play(*this, clip, false);
}

void AudioSource::stop() {
  if (!isPlaying) return;
  isPlaying = false;
  // Uses the current engine only if one exists, so stopping without an engine just clears the
  // flag.
  Engine* e = Engine::current();
  if (e && e->audio) e->audio->stop(*this);
}

// Leaves isPlaying alone, so stop() does nothing for a source that has only played one-shots.
void AudioSource::playOneShot(const AudioClip& c) {
  Engine& e = engine();
  if (e.hasEventListeners()) e.emit({{"event", "sound"}, {"manager", owner()->name}, {"name", c.name}});
  if (e.audio) e.audio->play(*this, c, true);
}

// Every engine component is registered at start-up, whether or not the program uses it.
template class Behaviour<MeshRenderer>;
template class Behaviour<Camera>;
template class Behaviour<Light>;
template class Behaviour<BlobShadow>;
template class Behaviour<RectTransform>;
template class Behaviour<Canvas>;
template class Behaviour<Text>;
template class Behaviour<Image>;
template class Behaviour<Button>;
template class Behaviour<Slider>;
template class Behaviour<Animator>;
template class Behaviour<ParticleSystem>;
template class Behaviour<AudioSource>;
template class Behaviour<Body>;
template class Behaviour<Collider>;
// The base must be named as in the class's own declaration, or a different specialisation would be
// instantiated.
template class Behaviour<CharacterController, Collider>;
template class Behaviour<NavFloor>;
template class Behaviour<NavObstacle>;
template class Behaviour<NavAgent>;

}  // namespace velto
