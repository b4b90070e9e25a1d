// The hexa puzzle scene "Hexa_Game": its scene values in one place, and the board builder
// that the scene (and tests and benchmarks, with smaller boards) use.
//
// Layout. The board is a hexagon of cells in axial coordinates (q, r) with
// max(|q|, |r|, |q + r|) <= radius; cell (q, r) stands at x = spacing * q * sqrt(3) / 2,
// z = spacing * (r + q / 2), y = 0. Adjacent cells are one spacing apart at 30, 90, ...
// 330 degrees from +x, which fits flat-top hex prisms (the renderer's HexPrism has its
// corners at 0, 60, ... degrees from +x).
//
// Collision set-up. Cells carry a solid vertical capsule (thin, reaching up to y = 3.6) and
// the stack carries a trigger capsule, so a stack dragged at height 3 reports its cell
// contacts; cell radius + stack radius is below half a spacing, so a dragged stack never
// touches two cells at once. The stack's neighbour box (boxSize) reaches the six adjacent
// stacks' capsules and none of the next ring. Placed stacks sit on layer 15 and the box
// looks at layer 15 only; offered and dragged stacks stay on layer 0, and cells sit on the
// layer that takes no pointer presses, so their tall contact poles never catch a tap.
//
// Tile looks (texture names the renderer generates; index = the shop's texture choice):
//   0 "tile/plain"             flat colour
//   1 "tile/gloss"             glossy bevel
//   2 "tile/stripes"           diagonal stripes
//   3 "tile/symbols/<colorId>" a white symbol per colour, readable without colour vision:
//                              0 circle, 1 triangle, 2 square, 3 star, 4 diamond, 5 heart
// Cell looks: free "ground/hex", under a dragged stack or occupied "ground/hex" lit up.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/component_names.h"
#include "engine/engine.h"

namespace velto::game {
class HexaLevelManager;
class BoardResolver;
class StackOfferSpawner;
class PreplacedStackSpawner;
}  // namespace velto::game

namespace velto::scenes::hexa {

// --- Board ----------------------------------------------------------------------------------
/// Rings around the centre cell: 3 gives 37 cells.
inline constexpr int kBoardRadius = 3;
/// Centre-to-centre distance of adjacent cells, world units.
inline constexpr float kCellSpacing = 1.0f;
/// Cell prism: corner radius and height (top face at y = kCellHeight / 2).
inline constexpr float kCellCornerRadius = 0.55f;
inline constexpr float kCellHeight = 0.5f;
/// Cell trigger-reaching capsule: radius, and its top (a stack is carried at y = 3).
inline constexpr float kCellColliderRadius = 0.1f;
inline constexpr float kCellColliderTop = 3.6f;
inline constexpr Color kGroundColor = Color::rgb(88, 98, 128);
inline constexpr Color kSelectedGroundColor = Color::rgb(150, 190, 255);
inline constexpr float kSelectedGroundEmission = 0.35f;
inline constexpr const char* kGroundTexture = "ground/hex";

// --- Stacks and tiles -----------------------------------------------------------------------
/// Largest fresh stack (below the clear threshold of 10, so no offered stack is ever cleared).
inline constexpr int kMaxTiles = 6;
/// Tile prism: corner radius and height (tiles are 0.45 apart, leaving a thin seam).
inline constexpr float kTileCornerRadius = 0.5f;
inline constexpr float kTileHeight = 0.4f;
/// Stack trigger capsule: radius, height, centre (covers up to about ten tiles for touches).
inline constexpr float kStackColliderRadius = 0.35f;
inline constexpr float kStackColliderHeight = 4.6f;
inline constexpr Vec3 kStackColliderCenter{0, 2.1f, 0};
/// Neighbour box: reaches adjacent stacks (1 spacing) and no stack of the next ring.
inline constexpr Vec3 kStackBoxSize{1.9f, 1.0f, 1.8f};
/// The disc under a carried stack: a flat cylinder inside the cell, so its glow shows round it.
inline constexpr Vec3 kDropShadowSize{0.7f, 0.01f, 0.7f};
inline constexpr Color kDropShadowColor{0.05f, 0.06f, 0.16f, 0.3f};
/// The landing guide while a stack is carried over a free cell: a see-through copy of the
/// stack on the cell and a bright line up to the carried stack.
inline constexpr Color kGhostColor{0.92f, 0.96f, 1.0f, 0.55f};  // tinted with the stack's top colour
inline constexpr float kGhostEmission = 0.4f;
inline constexpr Color kGuideLineColor = Color::rgb(255, 236, 140);
inline constexpr float kGuideLineWidth = 0.1f;

struct TileColor {
  int colorId;
  Color color;
  const char* name;
};
/// At least five colours; ids are the symbol numbers of the "tile/symbols" look.
inline constexpr std::array<TileColor, 6> kTileColors{{
    {0, Color::rgb(235, 87, 87), "Red"},
    {1, Color::rgb(242, 201, 76), "Yellow"},
    {2, Color::rgb(46, 184, 110), "Green"},
    {3, Color::rgb(56, 132, 240), "Blue"},
    {4, Color::rgb(160, 92, 230), "Violet"},
    {5, Color::rgb(255, 128, 196), "Pink"},
}};
/// The texture choices, in shop order (see the table at the top).
inline constexpr std::array<const char*, 4> kTileLooks{"tile/plain", "tile/gloss", "tile/stripes", "tile/symbols/"};
/// Texture name of look `look` for colour `colorId`.
std::string tileTexture(int look, int colorId);

// --- Offer row, checker, effects ------------------------------------------------------------
/// The three offer points, below the board on screen.
inline constexpr std::array<Vec3, 3> kOfferPoints{{{-1.8f, 0.25f, -5.9f}, {0, 0.25f, -5.9f}, {1.8f, 0.25f, -5.9f}}};
/// Board checker: seconds after each started transfer and after a clearing scan.
inline constexpr float kCheckerSpeed = 0.25f;
/// Clip played by the offer spawner for every new set.
inline constexpr const char* kSpawnClip = "StacksSpawn";
inline constexpr Color kParticlesColor = Color::rgb(255, 214, 90);

// --- Pre-placed cells (axial q, r), one group chosen per level -------------------------------
struct Axial {
  int q, r;
};
inline const std::vector<std::vector<Axial>> kPrePlacedGroups{
    {{-2, 1}, {2, -1}, {0, -2}, {1, 2}},
    {{-1, -1}, {1, 1}, {-3, 2}, {3, -2}},
    {{-2, -1}, {2, 1}, {-1, 3}, {1, -3}},
    {{0, -3}, {0, 3}, {-3, 0}, {3, 0}, {0, 1}},
};

// --- Camera and light -----------------------------------------------------------------------
// Far and narrow enough that the whole board and the offer row fit a phone held upright,
// between the level bar at the top and the booster bar at the bottom.
inline constexpr Vec3 kCameraPosition{0, 15, -12};
inline constexpr Vec3 kCameraEuler{55, 0, 0};
inline constexpr float kCameraFov = 44;
inline constexpr Vec3 kLightEuler{50, -30, 0};

/// World position of cell (q, r).
Vec3 cellPosition(int q, int r, float spacing = kCellSpacing);
/// Object name of cell (q, r): "Cell q,r" (under the root "Board").
std::string cellName(int q, int r);
/// One free ground cell (board or reserve): prism, contact pole, free tag, no-pointer layer.
GameObject* buildCell(Engine& e, std::string name, GameObject* parent, Vec3 position, const MaterialPtr& look);

// --- Builder --------------------------------------------------------------------------------
struct BoardOptions {
  int radius = kBoardRadius;
  int maxTiles = kMaxTiles;
  float checkerSpeed = kCheckerSpeed;
  /// Offer spawner with its points (off: tests place stacks themselves).
  bool offerSpawner = true;
  /// Pre-placement groups; empty for none.
  std::vector<std::vector<Axial>> prePlacedGroups = kPrePlacedGroups;
};

struct Board {
  GameObject* root = nullptr;
  std::vector<GameObject*> cells;
  std::vector<Axial> coords;  ///< axial coordinates of cells[i]
  GameObject* stackTemplate = nullptr;
  std::vector<GameObject*> tileTemplates;
  game::HexaLevelManager* manager = nullptr;
  game::BoardResolver* checker = nullptr;
  game::StackOfferSpawner* spawner = nullptr;
  game::PreplacedStackSpawner* prePlacer = nullptr;
  /// The cell at (q, r), or nullptr off the board.
  GameObject* cell(int q, int r) const;
};

/// Camera, light, board, templates, checker, spawners and the level manager's object (with
/// its ground looks). The scene builder adds the interface on top.
Board buildBoard(Engine& e, const BoardOptions& options = {});

}  // namespace velto::scenes::hexa
