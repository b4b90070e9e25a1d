/*
 * Slides a texture by an offset computed from the engine's clock, not a running sum, so rounding
 * errors do not build up.
 */
#include "game/store/Scroll.h"

#include <cmath>

#include "engine/rendering.h"
#include "engine/time.h"

namespace velto::game {

void Scroll::onStart() {
  MeshRenderer* r = gameObject().getInChildren<MeshRenderer>();
  rend = r;
  if (!r) return;
  r->material();  // its own copy
  material = r->sharedMaterial;
}

void Scroll::onUpdate() {
  const double t = engine().time.time * scrollSpeed;
  // Only the fraction is kept: 1.75 becomes 0.75.
  offset.y = clamp01(static_cast<float>(t - std::floor(t)));
  if (Material* m = material.get()) m->textureOffset = {0, offset.y};
}

}  // namespace velto::game
