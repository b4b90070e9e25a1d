// Textures and interface sprites drawn in code: tile looks per texture choice and the icons of
// the interface (sound on/off, coin, hammer, ...). Everything is generated once by name.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

#include "app/frontend/frontend_internal.h"

namespace velto::fe {

namespace {

using Shape = std::function<bool(float x, float y)>;  // x, y in [0, 1], y up

// The canvas for makeTexture's built-in looks and for makeIcon: four bytes a pixel, top row first,
// in one colour. The loop writes every byte, so a reused pixmap keeps nothing of its old picture.
// The width becomes size_t before the multiplications, which keeps the byte count out of int
// arithmetic; 128 x 128 pixels take 65536 bytes.
void alloc(Pixmap& p, int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  p.w = w;
  p.h = h;
  p.rgba.resize(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < p.rgba.size(); i += 4) {
    p.rgba[i] = r; p.rgba[i + 1] = g; p.rgba[i + 2] = b; p.rgba[i + 3] = a;
  }
}

/// Anti-aliased coverage of a shape, 4x4 samples per pixel.
float coverage(const Shape& s, int px, int py, int w, int h) {
  int in = 0;
  // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel on both axes. Rows count downwards while
  // shapes have y up, hence the 1 - ...: row 0 asks the shape near y = 1. A pixel with 8 of its 16
  // samples inside returns 0.5.
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      if (s((px + (i + 0.5f) / 4) / w, 1 - (py + (j + 0.5f) / 4) / h)) ++in;
  return in / 16.0f;
}

/// Blends `c` (0-255 channels) over the pixmap where the shape covers.
void paint(Pixmap& p, const Shape& s, float r, float g, float b, float a = 255) {
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      // From here on cov is the opacity of the new colour at this pixel, edge coverage times the
      // caller's alpha, so soft edges and see-through paint take the same path.
      float cov = coverage(s, x, y, p.w, p.h) * a / 255;
      if (cov <= 0) continue;
      uint8_t* d = &p.rgba[(static_cast<size_t>(y) * p.w + x) * 4];
      // Source-over blending with colours not premultiplied: oa is the resulting alpha, and mix
      // divides by it to get the plain colour back. Grey 215 at half coverage over opaque white
      // gives 215 * 0.5 + 255 * 0.5 = 235. Over a fully clear pixel the old colour has no weight,
      // so the result is the pure new colour with alpha 127.
      float da = d[3] / 255.0f, oa = cov + da * (1 - cov);
      auto mix = [&](uint8_t dst, float src) {
        return static_cast<uint8_t>(oa > 0 ? std::clamp((src * cov + dst * da * (1 - cov)) / oa, 0.0f, 255.0f) : 0);
      };
      d[0] = mix(d[0], r); d[1] = mix(d[1], g); d[2] = mix(d[2], b);
      d[3] = static_cast<uint8_t>(std::clamp(oa * 255, 0.0f, 255.0f));
    }
}

/// Cuts the shape out of the pixmap (holes in icons).
void erase(Pixmap& p, const Shape& s) {
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      float cov = coverage(s, x, y, p.w, p.h);
      uint8_t& a = p.rgba[(static_cast<size_t>(y) * p.w + x) * 4 + 3];
      // Only alpha is scaled and the colour stays, so the soft edge of a hole keeps the icon's own
      // colour: half coverage turns 255 into 127. Anything painted over the hole afterwards would
      // fill it again, so holes are cut last.
      a = static_cast<uint8_t>(a * (1 - cov));
    }
}

Shape circle(float cx, float cy, float r) {
  return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}
Shape ring(float cx, float cy, float r0, float r1) {
  // Works on squared distances to avoid a root for each sample; both radii count as inside. r0
  // must not exceed r1, or no point passes.
  return [=](float x, float y) {
    float d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    return d >= r0 * r0 && d <= r1 * r1;
  };
}
Shape box(float x0, float y0, float x1, float y1) {
  return [=](float x, float y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
}
/// Convex or concave polygon by the even-odd rule.
Shape polygon(std::vector<Vec2> pts) {
  return [pts = std::move(pts)](float x, float y) {
    bool in = false;
    // j trails i by one corner and starts at the last, which closes the outline without repeating
    // the first point. With no points j wraps round, but the loop body never runs and the result
    // is false.
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      const Vec2 &a = pts[i], &b = pts[j];
      // Flips the state for each edge that a ray from the point towards larger x crosses. An edge
      // counts only if its ends lie on different sides of y, so a level edge is skipped before the
      // division by b.y - a.y could be by zero, and a corner shared by two edges is not counted
      // twice.
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
  };
}
Shape segment(Vec2 a, Vec2 b, float halfWidth) {
  return [=](float x, float y) {
    Vec2 ab = b - a, ap = Vec2{x, y} - a;
    // t is the nearest place on the line, 0 at a and 1 at b. Clamping it measures points past an
    // end from that end, which gives the stroke round caps. The ends must differ, because the
    // squared length is the divisor.
    float t = std::clamp((ap.x * ab.x + ap.y * ab.y) / (ab.x * ab.x + ab.y * ab.y), 0.0f, 1.0f);
    Vec2 d = ap - ab * t;
    return d.x * d.x + d.y * d.y <= halfWidth * halfWidth;
  };
}
Shape star(float cx, float cy, float r0, float r1, int points) {
  std::vector<Vec2> pts;
  for (int i = 0; i < points * 2; ++i) {
    // Corners alternate between the outer radius r1 (even i) and the inner r0 (odd i), starting
    // straight up. Five points make ten corners 36 degrees apart, which polygon() then fills.
    float a = kPi / 2 + i * kPi / points, r = i % 2 ? r0 : r1;
    pts.push_back({cx + std::cos(a) * r, cy + std::sin(a) * r});
  }
  return polygon(pts);
}
Shape any(std::vector<Shape> s) {
  return [s = std::move(s)](float x, float y) {
    // A union tested per sample: where parts overlap, the sample still counts once. Painting the
    // parts one after another would blend their soft edges twice and show seams.
    for (auto& f : s) if (f(x, y)) return true;
    return false;
  };
}

/// The symbol drawn on "tile/symbols/<id>" tiles, one per colour id (the board's table:
/// 0 circle, 1 triangle, 2 square, 3 star, 4 diamond, 5 heart; then a cross and a ring).
Shape symbol(int id) {
  const float c = 0.5f;
  // Brings any id into 0..7. The remainder of a negative number is negative in C++, so 8 is added
  // before the second remainder: -1 becomes 7 (the ring) and 9 becomes 1 (the triangle).
  switch (((id % 8) + 8) % 8) {
    case 0: return circle(c, c, 0.2f);
    case 1: return polygon({{c, 0.74f}, {0.73f, 0.3f}, {0.27f, 0.3f}});
    case 2: return box(0.31f, 0.31f, 0.69f, 0.69f);
    case 3: return star(c, c, 0.1f, 0.25f, 5);
    case 4: return polygon({{c, 0.25f}, {0.75f, c}, {c, 0.75f}, {0.25f, c}});
    case 5: return any({circle(0.4f, 0.56f, 0.11f), circle(0.6f, 0.56f, 0.11f), polygon({{0.3f, 0.52f}, {0.7f, 0.52f}, {c, 0.26f}})});
    case 6: return any({box(0.44f, 0.26f, 0.56f, 0.74f), box(0.26f, 0.44f, 0.74f, 0.56f)});
    default: return ring(c, c, 0.12f, 0.23f);
  }
}

/// Makes the covered pixels a white decal: alpha below 1 means "white over the material colour"
/// in the mesh shader, so symbols and stripes stay white on every tile colour.
void decal(Pixmap& p, const Shape& s, float strength) {
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      float cov = coverage(s, x, y, p.w, p.h) * strength;
      if (cov <= 0) continue;
      uint8_t* d = &p.rgba[(static_cast<size_t>(y) * p.w + x) * 4];
      // Colour is left alone; the new alpha is the old one times the uncovered share. At strength
      // 0.95 a fully covered pixel drops from 255 to 12, and at 0.45 to 140, so a lower strength
      // lets more of the material colour through.
      d[3] = static_cast<uint8_t>(d[3] * (1 - cov));
    }
}

std::string lower(const std::string& s) {
  std::string o = s;
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char can hold for bytes above 127.
  for (char& ch : o) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return o;
}
bool has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

}  // namespace

float centreShade(const std::string& name) {
  // A pattern registered under one of these names takes precedence over the computed falloff.
  // makeTexture checks the registry first too, so both agree on what a name looks like. For the
  // plain names the result is 22 / 255, about 0.086.
  if (TextureRegistry::find(name)) return 0;
  const std::string l = lower(name);
  return l == "tile/plain" || l == "plain" || l == "white" ? kCentreShadeLevels / 255.0f : 0;
}

bool makeTexture(const std::string& name, Pixmap& out) {
  const int n = 128;
  std::string l = lower(name);
  if (const TilePattern* p = TextureRegistry::find(name)) return makePattern(*p, out);
  if (centreShade(name) > 0) {
    // A faint centre-bright falloff keeps flat tiles from looking like paper cut-outs.
    alloc(out, n, n, 255, 255, 255, 255);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        float dx = (x + 0.5f) / n - 0.5f, dy = (y + 0.5f) / n - 0.5f;
        // The squared distance times 4 reaches 1 at distance 0.5, the middle of a side, and min
        // holds it there out to the corners. Values therefore run from 255 in the centre to 233 at
        // the rim.
        auto v = static_cast<uint8_t>(255 - std::min(1.0f, (dx * dx + dy * dy) * 4) * kCentreShadeLevels);
        uint8_t* d = &out.rgba[(static_cast<size_t>(y) * n + x) * 4];
        d[0] = d[1] = d[2] = v;
      }
    return true;
  }
  if (l == "tile/gloss") {
    alloc(out, n, n, 255, 255, 255, 255);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        float u = (x + 0.5f) / n, v = (y + 0.5f) / n;
        // A soft diagonal streak, strongest where u + v = 0.75. Here v runs down from the top row,
        // unlike the y of the shapes, so the base falls from 255 at the top to 200 at the bottom.
        // On the crest the sum is at least 260, so the clamp is what stops the byte from wrapping
        // round to a dark value.
        float band = std::exp(-std::pow((u + v - 0.75f) * 5.0f, 2.0f));
        float base = 200 + 55 * (1 - v);
        uint8_t* d = &out.rgba[(static_cast<size_t>(y) * n + x) * 4];
        auto c = static_cast<uint8_t>(std::clamp(base + band * 60, 0.0f, 255.0f));
        d[0] = d[1] = d[2] = c;
      }
    return true;
  }
  if (l.rfind("tile/symbols/", 0) == 0) {
    // 13 is the length of "tile/symbols/", so atoi reads what follows it. Text that is not a
    // number gives 0, the circle.
    int id = std::atoi(l.c_str() + 13);
    alloc(out, n, n, 255, 255, 255, 255);
    decal(out, symbol(id), 0.95f);
    return true;
  }
  if (l.rfind("tile/stripes", 0) == 0) {
    alloc(out, n, n, 255, 255, 255, 255);
    // Lines of equal x + y make diagonal stripes, 0.1 wide in every 0.25. A whole tile is four
    // periods along either axis, so the pattern meets itself when the texture repeats.
    decal(out, [](float x, float y) { return std::fmod(x + y, 0.25f) < 0.1f; }, 0.45f);
    return true;
  }
  if (l.rfind("tile/dots", 0) == 0) {
    alloc(out, n, n, 255, 255, 255, 255);
    decal(out, [](float x, float y) {
      // Folds the tile into 4 x 4 cells and measures from the middle of each; 0.0025 is the square
      // of the dot radius 0.05.
      float fx = std::fmod(x, 0.25f) - 0.125f, fy = std::fmod(y, 0.25f) - 0.125f;
      return fx * fx + fy * fy < 0.0025f;
    }, 0.5f);
    return true;
  }
  // These are loose substring tests, so they come after the exact and prefix matches above. A name
  // that reaches none of them returns false with the pixmap untouched.
  if (has(l, "ground") || has(l, "board") || has(l, "cell")) {
    alloc(out, n, n, 255, 255, 255, 255);
    paint(out, ring(0.5f, 0.5f, 0.40f, 0.46f), 215, 220, 235);
    return true;
  }
  return false;
}

bool classifySprite(const std::string& name, SpriteShape& shape, std::string& key) {
  std::string l = lower(name);
  key.clear();
  // An empty name is a known case, a plain rectangle, and returns true. The same shape with false
  // at the end means that the name was not recognised.
  if (l.empty()) { shape = SpriteShape::Rect; return true; }
  struct Icon { const char* part; const char* key; };
  // Specific names before general ones ("sound_off" before "sound").
  static const Icon icons[] = {
      {"sound_off", "sound_off"}, {"soundoff", "sound_off"}, {"audio_off", "sound_off"}, {"audiooff", "sound_off"},
      {"mute", "sound_off"}, {"sound", "sound_on"}, {"audio", "sound_on"}, {"music", "sound_on"},
      {"coin", "coin"}, {"money", "coin"}, {"cash", "coin"}, {"hammer", "hammer"}, {"star", "star"},
      {"wheel", "wheel"}, {"arrow", "arrow"}, {"pointer", "arrow"}, {"needle", "arrow"}, {"lock", "lock"},
      {"close", "close"}, {"cross", "close"}, {"retry", "retry"}, {"restart", "retry"}, {"replay", "retry"},
      {"reload", "retry"}, {"video", "play"}, {"play", "play"}, {"home", "home"}, {"menu", "home"},
      {"check", "check"}, {"tick", "check"}, {"tiles", "tiles"}, {"reserve", "tiles"}, {"shop", "shop"}, {"store", "store"},
      {"wifi", "wifi"}, {"internet", "wifi"}, {"hand", "hand"}};
  // The first table entry found anywhere in the name wins, so "replay" gives the retry icon
  // although it also contains "play". The table is searched before the "tile/" prefix, so a tile
  // name containing one of these words is drawn as an icon.
  for (auto& i : icons)
    if (has(l, i.part)) { shape = SpriteShape::Texture; key = i.key; return true; }
  // The key keeps the caller's spelling rather than the lowercase copy, since it is used as a
  // texture name.
  if (l.rfind("tile/", 0) == 0) { shape = SpriteShape::Tile; key = name; return true; }
  // The order decides names that hold several of these words: "slider_knob" is a circle because
  // knob is tested before slider.
  if (has(l, "circle") || has(l, "dot") || has(l, "knob")) { shape = SpriteShape::Circle; return true; }
  if (has(l, "pill") || has(l, "bar") || has(l, "slider") || has(l, "fill")) { shape = SpriteShape::Pill; return true; }
  if (has(l, "round") || has(l, "panel") || has(l, "button") || has(l, "btn")) { shape = SpriteShape::Rounded; return true; }
  shape = SpriteShape::Rect;
  return false;
}

bool makeIcon(const std::string& key, Pixmap& out, bool& tinted) {
  const int n = 128;
  // Clear pixels are white rather than black, so filtering at an icon's edge mixes white with
  // white and leaves no dark fringe. For an unknown key the caller gets false and this empty
  // image.
  alloc(out, n, n, 255, 255, 255, 0);
  tinted = true;
  auto white = [&](const Shape& s) { paint(out, s, 255, 255, 255); };
  auto speaker = any({box(0.16f, 0.38f, 0.32f, 0.62f), polygon({{0.3f, 0.38f}, {0.5f, 0.2f}, {0.5f, 0.8f}, {0.3f, 0.62f}})});
  if (key == "sound_on") {
    white(any({speaker, [](float x, float y) {
      float dx = x - 0.5f, dy = y - 0.5f, d = std::sqrt(dx * dx + dy * dy);
      // Limits the sound waves to a wedge on the right, about 48 degrees above and below the
      // horizontal; the two distance bands then cut two arcs out of it.
      bool arc = dx > 0 && std::fabs(dy) < dx * 1.1f;
      return arc && ((d > 0.14f && d < 0.2f) || (d > 0.27f && d < 0.33f));
    }}));
  } else if (key == "sound_off") {
    white(any({speaker, segment({0.6f, 0.38f}, {0.82f, 0.62f}, 0.04f), segment({0.6f, 0.62f}, {0.82f, 0.38f}, 0.04f)}));
  } else if (key == "coin") {
    tinted = false;
    paint(out, circle(0.5f, 0.5f, 0.46f), 214, 150, 20);
    // The layers are painted from back to front. The lighter disc sits 0.03 higher than the dark
    // one, which leaves a rim of 0.01 at the top and 0.07 at the bottom, like a thick edge seen
    // from above.
    paint(out, circle(0.5f, 0.53f, 0.42f), 255, 200, 40);
    paint(out, ring(0.5f, 0.53f, 0.3f, 0.34f), 230, 165, 25);
    paint(out, star(0.5f, 0.53f, 0.08f, 0.19f, 5), 255, 240, 160);
  } else if (key == "hammer") {
    white(any({polygon({{0.2f, 0.62f}, {0.55f, 0.86f}, {0.68f, 0.68f}, {0.33f, 0.44f}}),
               segment({0.5f, 0.6f}, {0.8f, 0.16f}, 0.06f)}));
  } else if (key == "star") {
    white(star(0.5f, 0.5f, 0.2f, 0.46f, 5));
  } else if (key == "arrow") {
    white(polygon({{0.5f, 0.06f}, {0.82f, 0.7f}, {0.5f, 0.94f}, {0.18f, 0.7f}}));
  } else if (key == "lock") {
    white(any({[](float x, float y) { return y > 0.15f && y < 0.55f && x > 0.22f && x < 0.78f; },
               ring(0.5f, 0.6f, 0.13f, 0.22f)}));
    erase(out, circle(0.5f, 0.36f, 0.06f));
  } else if (key == "close") {
    white(any({segment({0.25f, 0.25f}, {0.75f, 0.75f}, 0.08f), segment({0.25f, 0.75f}, {0.75f, 0.25f}, 0.08f)}));
  } else if (key == "play") {
    white(polygon({{0.34f, 0.2f}, {0.8f, 0.5f}, {0.34f, 0.8f}}));
  } else if (key == "retry") {
    white(any({[](float x, float y) {
                 float dx = x - 0.5f, dy = y - 0.5f, d = std::sqrt(dx * dx + dy * dy);
                 // Leaves a gap in the ring from about 11 degrees above the right-hand side up to
                 // the top. The arrow head below starts at x = 0.5, where the arc ends, and points
                 // into that gap.
                 return d > 0.24f && d < 0.34f && !(dx > 0 && dy > 0 && dy > dx * 0.2f);
               },
               polygon({{0.5f, 0.64f}, {0.5f, 0.96f}, {0.76f, 0.8f}})}));
  } else if (key == "home") {
    white(any({polygon({{0.12f, 0.5f}, {0.5f, 0.86f}, {0.88f, 0.5f}}), box(0.24f, 0.14f, 0.76f, 0.52f)}));
    erase(out, box(0.42f, 0.14f, 0.58f, 0.38f));
  } else if (key == "check") {
    white(any({segment({0.2f, 0.5f}, {0.42f, 0.28f}, 0.07f), segment({0.42f, 0.28f}, {0.82f, 0.72f}, 0.07f)}));
  } else if (key == "tiles") {
    white(polygon({{0.2f, 0.4f}, {0.35f, 0.62f}, {0.65f, 0.62f}, {0.8f, 0.4f}, {0.65f, 0.18f}, {0.35f, 0.18f}}));
    // The upper hexagon is painted at alpha 180. Over the lower one the mask is already opaque and
    // stays so; only the part that sticks out is fainter, which sets the two tiles apart.
    paint(out, polygon({{0.2f, 0.6f}, {0.35f, 0.82f}, {0.65f, 0.82f}, {0.8f, 0.6f}, {0.65f, 0.38f}, {0.35f, 0.38f}}), 255, 255, 255, 180);
  } else if (key == "shop") {
    white(any({polygon({{0.18f, 0.62f}, {0.82f, 0.62f}, {0.74f, 0.14f}, {0.26f, 0.14f}}), ring(0.5f, 0.64f, 0.14f, 0.2f)}));
  } else if (key == "store") {
    // A shop front: scalloped awning over a building with a door.
    white(any({polygon({{0.14f, 0.66f}, {0.86f, 0.66f}, {0.78f, 0.86f}, {0.22f, 0.86f}}),
               circle(0.23f, 0.64f, 0.09f), circle(0.41f, 0.64f, 0.09f), circle(0.59f, 0.64f, 0.09f),
               circle(0.77f, 0.64f, 0.09f), box(0.2f, 0.14f, 0.8f, 0.56f)}));
    erase(out, box(0.42f, 0.14f, 0.58f, 0.4f));
  } else if (key == "wifi") {
    white([](float x, float y) {
      float dx = x - 0.5f, dy = y - 0.2f, d = std::sqrt(dx * dx + dy * dy);
      bool fan = dy > std::fabs(dx) * 0.8f;
      // The dot at the bottom is tested without the fan condition, so it stays a full circle while
      // the three bands are cut to arcs.
      return d < 0.08f || (fan && ((d > 0.2f && d < 0.28f) || (d > 0.38f && d < 0.46f) || (d > 0.56f && d < 0.64f)));
    });
  } else if (key == "hand") {
    white(any({circle(0.5f, 0.35f, 0.2f), box(0.44f, 0.35f, 0.56f, 0.85f)}));
  } else if (key == "wheel") {
    // Eight coloured segments with a gold rim: the prize wheel face.
    tinted = false;
    static const uint8_t seg[8][3] = {{255, 92, 92}, {255, 176, 59}, {255, 221, 70}, {110, 208, 98},
                                      {64, 190, 220}, {86, 120, 235}, {164, 98, 230}, {240, 100, 180}};
    for (int i = 0; i < 8; ++i) {
      float a0 = i * kPi / 4, a1 = (i + 1) * kPi / 4;
      paint(out, [=](float x, float y) {
        float dx = x - 0.5f, dy = y - 0.5f;
        float a = std::atan2(dy, dx);
        // atan2 returns -pi to pi; adding a full turn to the negatives matches the segment bounds,
        // which run from 0 to 2 pi. Each segment includes its first angle but not its last, so a
        // sample on a border belongs to one colour only.
        if (a < 0) a += 2 * kPi;
        return dx * dx + dy * dy < 0.44f * 0.44f && a >= a0 && a < a1;
      }, seg[i][0], seg[i][1], seg[i][2]);
    }
    // Starts at 0.43, just inside the segments' outer radius of 0.44, so no gap shows between the
    // colours and the rim. The hub likewise covers the point where the segments meet.
    paint(out, ring(0.5f, 0.5f, 0.43f, 0.49f), 250, 200, 60);
    paint(out, circle(0.5f, 0.5f, 0.08f), 255, 245, 220);
  } else {
    return false;
  }
  return true;
}

}  // namespace velto::fe
