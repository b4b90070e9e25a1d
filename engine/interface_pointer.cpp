// The interface's share of the pointer: presses go to the topmost button or raycast image
// under the pointer before colliders see them; a release over the pressed button clicks it.
#include <algorithm>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/widgets.h"

namespace velto {

// --- Interface pointer ---------------------------------------------------------------------

namespace {
// Draw order: canvases by sort order, then depth-first within each. The last hit is on top.
void collectUi(GameObject* o, std::vector<Component*>& out) {
  if (!o->activeSelf()) return;
  for (auto& c : o->components())
    if (c->enabled() && (dynamic_cast<Button*>(c.get()) || dynamic_cast<Image*>(c.get()))) out.push_back(c.get());
  for (auto& ch : o->children()) collectUi(ch.get(), out);
}
}  // namespace

void Engine::routeInterfacePointer() {
  if (input.pointerDown()) {
    uiPress_ = false;
    pressedButton_.reset();
    std::vector<std::pair<int, GameObject*>> canvases;
    for (Component* c : comps_)
      if (auto* cv = dynamic_cast<Canvas*>(c))
        if (cv->enabled() && cv->owner()->activeInHierarchy() && !cv->pendingDestroy_)
          canvases.emplace_back(cv->sortOrder, cv->owner());
    std::stable_sort(canvases.begin(), canvases.end(), [](auto& a, auto& b) { return a.first < b.first; });
    scratch_.clear();
    for (auto& [order, root] : canvases) collectUi(root, scratch_);
    Vec2 p = input.pointerPosition();
    for (auto it = scratch_.rbegin(); it != scratch_.rend(); ++it) {
      auto* rt = (*it)->owner()->get<RectTransform>();
      if (!rt || !rt->contains(p, screenSize)) continue;
      if (auto* b = dynamic_cast<Button*>(*it)) {
        uiPress_ = true;
        if (b->interactable) {
          pressedButton_ = b;
          b->pressed = true;
        }
        break;
      }
      if (auto* img = dynamic_cast<Image*>(*it); img && img->raycastTarget) {
        uiPress_ = true;
        break;
      }
    }
  }
  if (input.pointerUp()) {
    if (Button* b = pressedButton_.get()) {
      b->pressed = false;
      auto* rt = b->owner()->get<RectTransform>();
      if (b->interactable && b->isActiveAndEnabled() && rt && rt->contains(input.pointerPosition(), screenSize) &&
          !input.pointerCancelled())
        b->click();
    }
    pressedButton_.reset();
  }
}

}  // namespace velto
