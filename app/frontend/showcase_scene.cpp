// "Frontend_Showcase": the hexa board with every cell holding a stack, under the game's own
// interface — the heaviest board the game can show, for the renderer benchmark and for
// looking at the renderer on its own. Stacks here are scenery (no stack behaviours).
#include "app/frontend/frontend_internal.h"
#include "engine/rendering.h"
#include "engine/scene.h"
#include "game/hexa_level/HexaLevelManager.h"
#include "game/shell/GameFacts.h"
#include "scenes/hexa_game.h"
#include "scenes/hexa_game_ui.h"

namespace velto::fe {

namespace {

void buildShowcase(Engine& e) {
  namespace hx = scenes::hexa;
  hx::BoardOptions opts;
  opts.prePlacedGroups.clear();
  hx::Board b = hx::buildBoard(e, opts);
  scenes::buildHexaUi(e, *b.manager);
  if (GameObject* start = e.findPath("Canvas/StartPanel")) start->setActive(false);
  if (GameObject* hud = e.findPath("Canvas/GamePanel")) hud->setActive(true);

  uint32_t seed = 0x9e3779b9u;
  auto next = [&seed] { seed ^= seed << 13; seed ^= seed >> 17; seed ^= seed << 5; return seed; };
  for (size_t i = 0; i < b.cells.size(); ++i) {
    GameObject* cell = b.cells[i];
    cell->tag = game::tags::Untagged;
    GameObject* stack = e.create("ShowcaseStack", cell);
    stack->setLocalPosition({0, hx::kCellHeight * 0.5f, 0});
    int tiles = 3 + static_cast<int>(next() % 6);
    int split = static_cast<int>(next() % static_cast<uint32_t>(tiles));
    const hx::TileColor& lower = hx::kTileColors[next() % hx::kTileColors.size()];
    const hx::TileColor& upper = hx::kTileColors[next() % hx::kTileColors.size()];
    for (int k = 0; k < tiles; ++k) {
      const hx::TileColor& c = k < split ? lower : upper;
      GameObject* t = e.create("Tile", stack);
      t->setLocalPosition({0, 0.45f * static_cast<float>(k), 0});
      auto* mr = t->add<MeshRenderer>();
      mr->mesh = MeshKind::HexPrism;
      mr->size = {hx::kTileCornerRadius, hx::kTileHeight, hx::kTileCornerRadius};
      mr->center = {0, hx::kTileHeight * 0.5f, 0};
      mr->setSharedMaterial(makeMaterial(c.color, hx::tileTexture(0, c.colorId)));
    }
  }
}

}  // namespace

void registerShowcaseScene() {
  static bool done = false;
  if (done) return;
  done = true;
  SceneRegistry::add({"Frontend_Showcase", 90, &buildShowcase});
}

}  // namespace velto::fe
