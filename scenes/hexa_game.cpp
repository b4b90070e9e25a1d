// The scene "Hexa_Game": camera, light, the hexagonal board, stack and tile templates,
// the board checker, both stack spawners and the level manager, then the interface.
#include "scenes/hexa_game.h"

#include <cmath>

#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/physics.h"
#include "engine/rendering.h"
#include "engine/scene.h"
#include "game/hexa_board/LandingGuide.h"
#include "game/hexa_board/PreplacedStackSpawner.h"
#include "game/hexa_board/HexTile.h"
#include "game/hexa_board/TileStack.h"
#include "game/hexa_board/BoardResolver.h"
#include "game/hexa_board/StackOfferSpawner.h"
#include "game/hexa_level/HexaLevelManager.h"
#include "game/shell/GameFacts.h"
#include "scenes/hexa_game_ui.h"

namespace velto::scenes::hexa {

// look indexes kTileLooks directly, so it must be 0 to 3. A name ending in a slash takes the
// colour: look 3 with colour 4 gives "tile/symbols/4", while look 1 gives "tile/gloss" for every
// colour.
std::string tileTexture(int look, int colorId) {
  std::string name = kTileLooks[static_cast<size_t>(look)];
  if (name.back() == '/') name += std::to_string(colorId);
  return name;
}

// At spacing 1, cell (1, 0) comes to x 0.87, z 0.5, one spacing from the centre; (2, -1) comes to
// x 1.73, z 0.
Vec3 cellPosition(int q, int r, float spacing) {
  return {spacing * static_cast<float>(q) * std::sqrt(3.0f) * 0.5f, 0,
          spacing * (static_cast<float>(r) + static_cast<float>(q) * 0.5f)};
}

std::string cellName(int q, int r) { return "Cell " + std::to_string(q) + "," + std::to_string(r); }

// Searches coords for the pair and answers with the cell of the same index, so the two lists must
// grow together.
GameObject* Board::cell(int q, int r) const {
  for (size_t i = 0; i < coords.size(); ++i)
    if (coords[i].q == q && coords[i].r == r) return cells[i];
  return nullptr;
}

namespace {

GameObject* makeTileTemplate(Engine& e, const TileColor& c) {
  GameObject* t = e.createTemplate(std::string("Tile ") + c.name);
  auto* mr = t->add<MeshRenderer>();
  mr->mesh = MeshKind::HexPrism;
  mr->size = {kTileCornerRadius, kTileHeight, kTileCornerRadius};
  // Raised by half its height, so the tile's origin is at its base: at y 0 it fills 0 to 0.4.
  mr->center = {0, kTileHeight * 0.5f, 0};
  mr->setSharedMaterial(makeMaterial(c.color, tileTexture(0, c.colorId)));
  auto* tile = t->add<game::HexTile>();
  tile->colorId = c.colorId;
  // Names for every look, in shop order, so that a texture choice can index the list; the material
  // above starts with look 0.
  for (size_t look = 0; look < kTileLooks.size(); ++look) tile->TilesTextue.push_back(tileTexture(static_cast<int>(look), c.colorId));
  return t;
}

GameObject* makeHammerTemplate(Engine& e) {
  GameObject* h = e.createTemplate("Hammer");
  h->setLocalPosition({0.3f, 2.4f, 0});
  h->setLocalEulerAngles({0, 0, 35});
  GameObject* head = e.create("Head", h);
  auto* hm = head->add<MeshRenderer>();
  hm->mesh = MeshKind::Box;
  hm->size = {0.9f, 0.45f, 0.45f};
  hm->setSharedMaterial(makeMaterial(Color::rgb(120, 124, 136)));
  GameObject* handle = e.create("Handle", h);
  handle->setLocalPosition({0.35f, -0.6f, 0});
  handle->setLocalEulerAngles({0, 0, 0});
  auto* hh = handle->add<MeshRenderer>();
  hh->mesh = MeshKind::Cylinder;
  hh->size = {0.12f, 1.2f, 0.12f};
  hh->setSharedMaterial(makeMaterial(Color::rgb(170, 112, 62)));
  return h;
}

GameObject* makeParticlesTemplate(Engine& e) {
  GameObject* p = e.createTemplate("Particles");
  p->setLocalPosition({0, 0.6f, 0});
  auto* ps = p->add<ParticleSystem>();
  ps->color = kParticlesColor;
  ps->burstCount = 30;
  ps->duration = 0.9f;
  ps->speed = 3.5f;
  return p;
}

// Puts together the one template that both the offer spawner and the pre-placed spawner are given.
// It holds no tiles of its own, only the tile templates and the limit passed to TileStack.
GameObject* makeStackTemplate(Engine& e, const BoardOptions& o, const std::vector<GameObject*>& tiles, GameObject* hammer,
                              GameObject* particles) {
  GameObject* s = e.createTemplate("Stack");
  // Centre 2.1 and height 4.6 span -0.2 to 4.4. Carried at y 3, the stack reaches down to 2.8 and
  // so overlaps the cells' poles, which end at 3.6.
  s->add<Collider>(ColliderDef{.shape = ColliderShape::Capsule, .center = kStackColliderCenter,
                               .radius = kStackColliderRadius, .height = kStackColliderHeight, .isTrigger = true});
  GameObject* sp = e.create("spawnPoint", s);
  sp->setLocalPosition({0, 0, 0});
  // While carried, a shadow on the board right below the stack marks the cell it would land on.
  GameObject* shadow = e.create("DropShadow", s);
  auto* disc = shadow->add<MeshRenderer>();
  disc->mesh = MeshKind::Cylinder;
  disc->size = kDropShadowSize;
  disc->castShadow = false;
  disc->setSharedMaterial(makeMaterial(kDropShadowColor));
  disc->setEnabled(false);
  shadow->add<BlobShadow>()->planeY = kCellHeight * 0.5f + 0.04f;  // clear of the cell top: no depth fight
  auto* holder = s->add<game::TileStack>();  // enabled: creation runs on the first frame
  holder->maxTiles = o.maxTiles;
  for (GameObject* t : tiles) holder->tilesPrefabs.push_back(t);
  holder->spawnPoint = sp;
  holder->boxSize = kStackBoxSize;
  // A mask wants the layer's bit, not its number: 15 taken as a mask would select layers 0 to 3.
  holder->layerMask = static_cast<int>(layerBit(game::layers::PlacedStack));
  holder->hammer = hammer;
  holder->particles = particles;
  return s;
}

void buildLandingGuide(Engine& e) {
  GameObject* root = e.create("LandingGuide");
  auto* guide = root->add<game::LandingGuide>();
  GameObject* ghost = e.create("Ghost", root);
  auto* gm = ghost->add<MeshRenderer>();
  gm->mesh = MeshKind::HexPrism;
  // Height 1 with the base at the origin, as for the line below: a y scale of h makes the shape
  // reach from its origin up to h.
  gm->size = {kTileCornerRadius, 1, kTileCornerRadius};
  gm->center = {0, 0.5f, 0};
  gm->castShadow = false;
  // A material of its own, so tinting the ghost leaves tiles and cells alone.
  MaterialPtr ghostLook = makeMaterial(kGhostColor);
  ghostLook->emission = kGhostEmission;
  gm->setSharedMaterial(ghostLook);
  GameObject* line = e.create("Line", root);
  auto* lm = line->add<MeshRenderer>();
  lm->mesh = MeshKind::Cylinder;
  lm->size = {kGuideLineWidth, 1, kGuideLineWidth};
  lm->center = {0, 0.5f, 0};
  lm->castShadow = false;
  MaterialPtr lineLook = makeMaterial(kGuideLineColor);
  lineLook->emission = 0.6f;
  lm->setSharedMaterial(lineLook);
  guide->ghost = ghost;
  guide->line = line;
}

}  // namespace

GameObject* buildCell(Engine& e, std::string name, GameObject* parent, Vec3 position, const MaterialPtr& look) {
  GameObject* c = e.create(std::move(name), parent);
  c->tag = game::tags::GroundTile;
  c->setLayer(kIgnorePointerLayer);  // its tall contact pole must not catch taps meant for stacks
  c->setPosition(position);
  auto* mr = c->add<MeshRenderer>();
  mr->mesh = MeshKind::HexPrism;
  mr->size = {kCellCornerRadius, kCellHeight, kCellCornerRadius};
  // Cells built with the same look share one material, so a change to it shows on them all; the
  // look for selected ground is therefore a separate material.
  mr->setSharedMaterial(look);
  // Solid, unlike the stack's trigger; half the top as centre makes the pole run from the cell's
  // origin up to 3.6.
  c->add<Collider>(ColliderDef{.shape = ColliderShape::Capsule, .center = {0, kCellColliderTop * 0.5f, 0},
                               .radius = kCellColliderRadius, .height = kCellColliderTop});
  return c;
}

// The order matters: the ground looks exist before the cells that use them, the cells before the
// pre-placed groups look them up, and the templates before the spawners that receive them.
// Pointers for parts left out by the options stay null.
Board buildBoard(Engine& e, const BoardOptions& o) {
  Board b;

  GameObject* cam = e.create("Main Camera");
  cam->setPosition(kCameraPosition);
  cam->setEulerAngles(kCameraEuler);
  cam->add<Camera>()->fieldOfView = kCameraFov;
  GameObject* light = e.create("Directional Light");
  light->setEulerAngles(kLightEuler);
  light->add<Light>();

  // Level manager first: tiles and controllers read it from their first frame.
  GameObject* gmObj = e.create("Hexa_GameManager");
  b.manager = gmObj->add<game::HexaLevelManager>();
  b.manager->groundMat = makeMaterial(kGroundColor, kGroundTexture);
  b.manager->selectedGroundMat = makeMaterial(kSelectedGroundColor, kGroundTexture);
  b.manager->selectedGroundMat->emission = kSelectedGroundEmission;

  b.root = e.create("Board");
  for (int r = -o.radius; r <= o.radius; ++r)
    for (int q = -o.radius; q <= o.radius; ++q) {
      // The third hexagon condition cuts two corners off the square of q and r: for radius 3, 49
      // pairs less 12 leave 37 cells.
      if (std::abs(q + r) > o.radius) continue;
      GameObject* c = buildCell(e, cellName(q, r), b.root, cellPosition(q, r), b.manager->groundMat);
      b.cells.push_back(c);
      b.coords.push_back({q, r});
    }

  buildLandingGuide(e);

  for (const TileColor& c : kTileColors) b.tileTemplates.push_back(makeTileTemplate(e, c));
  GameObject* hammer = makeHammerTemplate(e);
  GameObject* particles = makeParticlesTemplate(e);
  b.stackTemplate = makeStackTemplate(e, o, b.tileTemplates, hammer, particles);

  GameObject* checker = e.create("TilesHolderChecker");
  b.checker = checker->add<game::BoardResolver>();
  b.checker->speed = o.checkerSpeed;

  if (o.offerSpawner) {
    GameObject* offers = e.create("Offers");
    GameObject* tray = e.create("OfferTray", offers);
    // The offer points share one z, so the first serves for the tray; its top at y 0.2 lies just
    // under their 0.25.
    tray->setPosition({0, 0.1f, kOfferPoints[0].z});
    auto* tm = tray->add<MeshRenderer>();
    tm->mesh = MeshKind::Box;
    tm->size = {5.6f, 0.2f, 1.5f};
    tm->setSharedMaterial(makeMaterial(Color::rgb(70, 78, 104)));
    GameObject* so = e.create("TilesHolderSpawner");
    so->add<AudioSource>()->clip = {kSpawnClip};
    b.spawner = so->add<game::StackOfferSpawner>();
    b.spawner->tilesHolderPrefab = b.stackTemplate;
    for (size_t i = 0; i < kOfferPoints.size(); ++i) {
      GameObject* p = e.create("OfferPoint " + std::to_string(i), offers);
      p->setPosition(kOfferPoints[i]);
      b.spawner->spawnPoints.push_back(p);
    }
  }

  if (!o.prePlacedGroups.empty()) {
    GameObject* pp = e.create("AlreadyTilesSpawner");
    b.prePlacer = pp->add<game::PreplacedStackSpawner>();
    b.prePlacer->tileHolderPrefab = b.stackTemplate;
    for (const auto& group : o.prePlacedGroups) {
      game::PreplacedStackSpawner::SpawnPointGroup g;
      // Coordinates off a smaller board are dropped: with radius 2, the group that starts with (0,
      // -3) keeps only (0, 1). The group is added even when nothing is left, so group indices
      // match the options.
      for (Axial a : group)
        if (GameObject* c = b.cell(a.q, a.r)) g.spawnPoints.push_back(c);
      b.prePlacer->spawnPointGroups.push_back(std::move(g));
    }
  }
  return b;
}

namespace {
void buildHexaGame(Engine& e) {
  Board b = buildBoard(e);
  buildHexaUi(e, *b.manager);
}
// Nothing here calls the builder directly; this constant hands the scene's name, index and
// function to the registrar when the program initialises its globals.
const SceneRegistrar reg{{game::scenes::HexaGameName, game::scenes::HexaGameIndex, &buildHexaGame}};
}  // namespace

}  // namespace velto::scenes::hexa
