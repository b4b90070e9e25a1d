// Textures of the store scene: the tiled shop floor, the storage's concrete and the paved
// sidewalk. Each covers its whole floor box (one texture over the box's top face), so a
// texture holds every tile of its floor: one tile is 2 x 2 world units inside, 1 x 1 outside.
#include <cmath>
#include <cstdint>

#include "app/frontend/frontend_internal.h"
#include "engine/animation.h"

namespace velto::fe {

namespace {

// A cheap, stable per-tile variation so tiles do not all look alike.
float hash01(int x, int y) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>(h & 0xffff) / 65535.0f;
}

/// `cols` x `rows` tiles of `px` pixels, light inside, with darker grout of `grout` pixels.
void tiles(Pixmap& out, int cols, int rows, int px, float grout, float variation) {
  out.w = cols * px;
  out.h = rows * px;
  out.rgba.assign(static_cast<size_t>(out.w) * out.h * 4, 255);
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      const int tx = x / px, ty = y / px;
      const float fx = static_cast<float>(x % px) + 0.5f, fy = static_cast<float>(y % px) + 0.5f;
      const float edge = std::min(std::min(fx, px - fx), std::min(fy, px - fy));
      float v = 1.0f - variation * hash01(tx, ty);
      if (edge < grout) v *= 0.78f;
      else if (edge < grout + 1.5f) v *= 0.93f;  // a soft bevel along the grout
      const auto c = static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255);
      uint8_t* d = &out.rgba[(static_cast<size_t>(y) * out.w + x) * 4];
      d[0] = d[1] = d[2] = c;
      d[3] = 255;
    }
}

}  // namespace

Vec3 motionOffset(const GameObject& o, double time) {
  // The nearest animator above the mesh decides: a walker bobs, with all it carries.
  int depth = 0;
  for (const GameObject* p = &o; p && depth < 8; p = p->parent(), ++depth) {
    const Animator* a = p->get<Animator>();
    if (!a) continue;
    if (!a->enabled() || !a->getBool("Run")) return {};
    const float phase = static_cast<float>(std::fmod(time * 13.0, 2 * 3.14159265358979));
    return {0, 0.07f * std::fabs(std::sin(phase)), 0};
  }
  return {};
}

bool makeStoreTexture(const std::string& name, Pixmap& out) {
  if (name == "store/floor") {  // 40 x 30 units
    tiles(out, 20, 15, 32, 1.0f, 0.06f);
    return true;
  }
  if (name == "store/storage") {  // 40 x 5 units: large concrete slabs
    tiles(out, 10, 2, 48, 0.8f, 0.10f);
    return true;
  }
  if (name == "store/sidewalk") {  // 40 x 6 units
    tiles(out, 40, 6, 16, 0.8f, 0.12f);
    return true;
  }
  return false;
}

}  // namespace velto::fe
