// Patterns scenes describe by name (engine/textures.h), made into pixels: a tiled floor's
// texture covers its whole floor box, so it holds every tile of it.
#include <algorithm>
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

}  // namespace

bool makePattern(const TilePattern& p, Pixmap& out) {
  const int px = p.tilePx;
  // Bounded so a mistaken description cannot ask for gigabytes.
  if (p.cols <= 0 || p.rows <= 0 || px <= 0 || static_cast<int64_t>(p.cols) * px > 4096 ||
      static_cast<int64_t>(p.rows) * px > 4096)
    return false;
  out.w = p.cols * px;
  out.h = p.rows * px;
  out.rgba.assign(static_cast<size_t>(out.w) * out.h * 4, 255);
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      const int tx = x / px, ty = y / px;
      const float fx = static_cast<float>(x % px) + 0.5f, fy = static_cast<float>(y % px) + 0.5f;
      const float edge = std::min(std::min(fx, px - fx), std::min(fy, px - fy));
      float v = 1.0f - p.variation * hash01(tx, ty);
      if (edge < p.grout) v *= 0.78f;
      else if (edge < p.grout + 1.5f) v *= 0.93f;  // a soft bevel along the grout
      const auto c = static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255);
      uint8_t* d = &out.rgba[(static_cast<size_t>(y) * out.w + x) * 4];
      d[0] = d[1] = d[2] = c;
      d[3] = 255;
    }
  return true;
}

}  // namespace velto::fe
