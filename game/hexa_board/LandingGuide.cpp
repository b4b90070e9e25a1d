/*
 * Shows where a dragged stack would land. A drag begins with a call to follow, which stores the
 * controller and tints the ghost from the stack's top tile. From then on onLateUpdate reads that
 * controller every frame: with the button down and a target cell set, it places the ghost and
 * stretches the line up to the stack, otherwise it hides both.
 */
#include "game/hexa_board/LandingGuide.h"

#include <cmath>

#include "engine/class_builder.h"
#include "engine/rendering.h"
#include "game/hexa_board/StackDragController.h"
#include "game/hexa_board/TileStack.h"

namespace velto::game {

namespace {
constexpr float kGhostWhiten = 0.35f;  // share of white mixed into the top tile's colour
}  // namespace

void LandingGuide::onCreate() {
  claimInstance();
  show(false);
}

void LandingGuide::follow(StackDragController& controller) {
  carried = &controller;
  // The ghost takes the colour of the stack's top tile, kept see-through.
  auto* holder = controller.gameObject().get<TileStack>();
  GameObject* g = ghost.get();
  if (!holder || holder->tiles.empty() || !g) return;
  HexTile* top = holder->tiles.back().get();
  auto* from = top ? top->gameObject().get<MeshRenderer>() : nullptr;
  auto* to = g->get<MeshRenderer>();
  if (!from || !to || !from->sharedMaterial) return;
  // The tint goes to the renderer's own material, so objects sharing the original keep their
  // colour.
  Material& look = to->material();
  const Color c = from->sharedMaterial->color;
  // A channel of 0.2 becomes 0.2 + 0.8 * 0.35 = 0.48, and a full channel stays 1. Alpha is the
  // ghost's own.
  look.color = {c.r + (1 - c.r) * kGhostWhiten, c.g + (1 - c.g) * kGhostWhiten, c.b + (1 - c.b) * kGhostWhiten, look.color.a};
}

bool LandingGuide::shown() const {
  const GameObject* g = ghost.get();
  return g && g->activeSelf();
}

void LandingGuide::show(bool on) {
  for (const Ref<GameObject>& part : {ghost, line})
    if (GameObject* o = part.get(); o && o->activeSelf() != on) o->setActive(on);
}

// After movement, so the guide stands where the stack was carried this frame.
void LandingGuide::onLateUpdate() {
  StackDragController* c = carried.get();
  GameObject* cell = c && c->isMouseDown ? c->targetPos.get() : nullptr;
  if (!cell) {
    // Between cells with the button still down, the controller is kept so the guide can return at
    // the next cell; a release or a vanished controller ends the drag.
    if (!c || !c->isMouseDown) carried.reset();
    show(false);
    return;
  }
  GameObject& stack = c->gameObject();
  float height = minHeight;
  if (auto* holder = stack.get<TileStack>()) height = std::max(holder->yIncVal, minHeight);
  const Vec3 foot = cell->position() + Vec3{0, TileStack::kPlacedLift, 0};
  if (GameObject* g = ghost.get()) {
    g->setPosition(foot);
    g->setLocalScale({1, height, 1});
  }
  if (GameObject* l = line.get()) {
    // From the ghost's top to the carried stack's foot.
    const Vec3 from = foot + Vec3{0, height, 0};
    const Vec3 d = stack.position() - from;
    const float length = d.length();
    l->setPosition(from);
    l->setLocalScale({1, std::max(length, 1e-3f), 1});
    const Vec3 up{0, 1, 0};
    const Vec3 axis = cross(up, d);
    // For d = (3, 4, 0) the cosine is 4 / 5, a turn of about 36.9 degrees. The clamp keeps
    // rounding from pushing acos out of its domain.
    const float turn = length > 1e-5f ? std::acos(std::clamp(dot(up, d) / length, -1.0f, 1.0f)) * kRad2Deg : 0;
    l->setRotation(axis.length() > 1e-6f ? Quat::axisAngle(axis, turn) : Quat::identity());
  }
  show(true);
}

void LandingGuide::reflect(ClassBuilder<LandingGuide>& c) {
  c.field("ghost", &LandingGuide::ghost)
      .field("line", &LandingGuide::line)
      .field("minHeight", &LandingGuide::minHeight)
      .field("carried", &LandingGuide::carried)
      .readout("shown", [](const LandingGuide& g) { return g.shown(); });
}

}  // namespace velto::game
