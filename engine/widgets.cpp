/*
 * Lays out interface rectangles in screen pixels and carries out button clicks and slider changes.
 * A rectangle is worked out on demand by recursing up through parent rectangles, and hit tests use
 * that same result. Clicks turn into named operations on the bound components.
 */
#include "engine/widgets.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/log.h"

namespace velto {

// --- Interface rectangles --------------------------------------------------------------------

float Canvas::scaleFor(Vec2 screen) const {
  // Falls back to 1 when the reference height is not positive, which avoids dividing by zero.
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
  float x0 = pr.x + pr.z * anchorMin.x, x1 = pr.x + pr.z * anchorMax.x;
  float y0 = pr.y + pr.w * anchorMin.y, y1 = pr.y + pr.w * anchorMax.y;
  // Anchors scale with the parent, sizeDelta with the canvas. On a 1080 x 1920 screen with a 540 x
  // 960 reference the scale is 2, so a default rectangle directly under a canvas without its own
  // RectTransform is 200 x 200 with its corner at (440, 860).
  float w = (x1 - x0) + sizeDelta.x * scale;
  float h = (y1 - y0) + sizeDelta.y * scale;
  Vec3 ls = o->localScale();
  float px = x0 + (x1 - x0) * pivot.x + anchoredPosition.x * scale;
  float py = y0 + (y1 - y0) * pivot.y + anchoredPosition.y * scale;
  w *= ls.x;
  h *= ls.y;
  return {px - w * pivot.x, py - h * pivot.y, w, h};
}

bool RectTransform::contains(Vec2 p, Vec2 screen) const {
  Vec4 r = screenRect(screen);
  // A negative local scale gives a negative width or height, so the edges are sorted first; points
  // on an edge count as inside.
  float x0 = std::min(r.x, r.x + r.z), x1 = std::max(r.x, r.x + r.z);
  float y0 = std::min(r.y, r.y + r.w), y1 = std::max(r.y, r.y + r.w);
  return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
}

// --- Button, slider ----------------------------------------------------------------------------

Button& Button::bind(Component* target, std::string op) {
  onClick.push_back({Ref<Component>(target), std::move(op), nullptr});
  return *this;
}

Button& Button::bind(Component* target, std::string op, Json args) {
  // Sharing the arguments lets click copy the binding list without copying the JSON.
  onClick.push_back({Ref<Component>(target), std::move(op), std::make_shared<const Json>(std::move(args))});
  return *this;
}

void Button::click() {
  Engine& e = engine();
  e.selectedObject = owner();
  // Copy: an operation may rebind this button or destroy it.
  auto bindings = onClick;
  for (auto& b : bindings) {
    Component* t = b.target.get();
    if (!t) {
      e.log.error("button \"" + owner()->path() + "\": its target for \"" + b.op + "\" is gone");
      // A missing target is logged and skipped; the later bindings still run.
      continue;
    }
    callOperation(*t, b.op, b.args ? *b.args : noArguments());
  }
}

void Slider::setValue(float v) {
  // std::clamp requires minValue not to exceed maxValue.
  value = std::clamp(v, minValue, maxValue);
  if (auto* f = fill.get()) f->fillAmount = clamp01(normalized());
}

}  // namespace velto
