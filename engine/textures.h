// Textures a scene describes by name for the front-end to make: the scene says what a
// pattern looks like, the front-end knows how to draw each kind of pattern and nothing of the
// scenes using them. Descriptions register at start-up, like scenes, so a front-end can make
// them before any scene loads:
//
//   static const velto::TextureRegistrar floor{"shop/floor", velto::TilePattern{20, 15, 32, 1.0f, 0.06f}};
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace velto {

/// A grey grid of square tiles, each a little lighter or darker than the next, with darker
/// grout and a soft bevel along it; tinted by the material's colour.
struct TilePattern {
  int cols = 1, rows = 1;
  int tilePx = 32;      ///< pixels a tile is wide
  float grout = 1;      ///< grout width in pixels
  float variation = 0;  ///< how much darker a tile may be, 0 to 1
};

class TextureRegistry {
 public:
  /// Adds (or replaces) the description of `name`.
  static void add(std::string name, const TilePattern& p);
  static const TilePattern* find(std::string_view name);
  /// Every described name, in the order they were added.
  static std::vector<std::string> names();
};

struct TextureRegistrar {
  TextureRegistrar(std::string name, const TilePattern& p) { TextureRegistry::add(std::move(name), p); }
};

}  // namespace velto
