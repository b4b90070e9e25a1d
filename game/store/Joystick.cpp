#include "game/store/Joystick.h"

#include "engine/input.h"
#include "engine/widgets.h"

namespace velto::game {

namespace {
constexpr float kSameSpotSq = 1e-10f;  // the knob is on the finger
constexpr float kDeadLength = 0.00001f;
}  // namespace

Vec2 Joystick::screenPosition(const RectTransform& rt) const {
  Vec4 r = rt.screenRect(engine().screenSize);
  return {r.x + r.z * rt.pivot.x, r.y + r.w * rt.pivot.y};
}

// Positions are screen pixels; the rectangle keeps its offset in canvas pixels.
void Joystick::setScreenPosition(RectTransform& rt, Vec2 p) const {
  float scale = 1;
  if (auto* canvas = rt.gameObject().getInParent<Canvas>()) scale = canvas->scaleFor(engine().screenSize);
  if (scale <= 0) scale = 1;
  Vec2 now = screenPosition(rt);
  rt.anchoredPosition = rt.anchoredPosition + (p - now) * (1 / scale);
}

void Joystick::onStart() { ShowHide(false); }

void Joystick::onUpdate() {
  RectTransform* base = center.get();
  RectTransform* k = knob.get();
  if (!base || !k) return;
  const Input& in = engine().input;
  const Vec2 p = in.pointerPosition();

  if (in.pointerDown()) {
    // A press that begins on a button or a blocking panel belongs to the interface for its
    // whole length; a tap (down and up in one frame) never shows the joystick.
    tracking_ = !engine().interfaceHasPress() && !in.pointerUp();
    if (!tracking_) return;
    // The touch places the joystick; the direction waits for the next frame.
    ShowHide(true);
    setScreenPosition(*k, p);
    setScreenPosition(*base, p);
    return;
  }
  if (in.pointerHeld() && tracking_) {
    setScreenPosition(*k, p);
    const float limit = range * base->screenRect(engine().screenSize).z;
    Vec2 basePos = screenPosition(*base);
    Vec2 d = screenPosition(*k) - basePos;
    const float len = d.length();
    if (len > limit) d = len > 0 ? d * (limit / len) : Vec2{};
    setScreenPosition(*k, basePos + d);
    const Vec2 knobPos = screenPosition(*k);
    const Vec2 gap = p - knobPos;
    if (gap.x * gap.x + gap.y * gap.y >= kSameSpotSq) {
      // The finger left the disc: the base trails it at distance L, and the knob stays on the
      // finger. (Leaving the knob behind would point the direction backwards for a frame
      // whenever the finger jumps more than 2 L.)
      setScreenPosition(*base, basePos + gap);
      basePos = screenPosition(*base);
      setScreenPosition(*k, p);
    }
    d = screenPosition(*k) - basePos;
    const float m = d.length();
    direction = m > kDeadLength ? Vec2{d.x / m, d.y / m} : Vec2{};
    return;
  }
  if (in.pointerUp() && tracking_) {
    tracking_ = false;
    ShowHide(false);
    direction = {};
  }
}

void Joystick::ShowHide(bool state) {
  if (RectTransform* base = center.get()) base->gameObject().setActive(state);
  if (RectTransform* k = knob.get()) k->gameObject().setActive(state);
}

}  // namespace velto::game
