// "Velto-Store-Game Play": the area builders run in order; see store_game.h.
#include "scenes/store_game.h"

#include "engine/animation.h"
#include "engine/navigation.h"
#include "engine/physics.h"
#include "engine/rendering.h"
#include "engine/scene.h"
#include "engine/widgets.h"
#include "game/goods/MoneyStack.h"
#include "game/goods/CarryPile.h"
#include "game/shell/GameFacts.h"
#include "scenes/store_values.h"

namespace velto::scenes::store {

// Registers the store scene and runs its area builders over one StoreScene, which each builder
// reads and extends; the shared pieces they use are here too. The record holds plain pointers to
// objects the engine creates, and named searches its list of registered objects, skipping nulls,
// finding inactive ones as well and returning the first of any duplicates. A caller of buildStore
// gets the record back, while the registered scene drops it once building is done.
GameObject* StoreScene::named(const std::string& name) const {
  for (GameObject* o : all)
    if (o && o->name == name) return o;
  return nullptr;
}

GameObject* part(Engine& e, std::string name, GameObject* parent, MeshKind mesh, Vec3 localPos, Vec3 size, Color c) {
  GameObject* o = e.create(std::move(name), parent);
  o->setLocalPosition(localPos);
  auto* mr = o->add<MeshRenderer>();
  mr->mesh = mesh;
  mr->size = size;
  mr->setSharedMaterial(makeMaterial(c));
  return o;
}

GameObject* limb(Engine& e, std::string name, GameObject* parent, Vec3 pivot, Vec3 size, Color c) {
  GameObject* p = e.create(std::move(name), parent);
  p->setLocalPosition(pivot);
  // The box hangs from the pivot by half its length, so its top stays at the joint when the pivot
  // turns: a limb 0.6 long reaches from 0 to -0.6.
  part(e, "Look", p, MeshKind::Box, {0, -size.y * 0.5f, 0}, size, c);
  return p;
}

game::CarryPile* carryStack(Engine& e, GameObject* carrier, Vec3 collectPoint, int carryLimit, Animator* anim) {
  GameObject* collect = e.create("ItemCollectPos", carrier);
  collect->setLocalPosition(collectPoint);
  auto* pm = carrier->add<game::CarryPile>();
  pm->maxItemPlayerCarry = carryLimit;
  pm->itemCollectPos = collect;
  pm->anim = anim;
  return pm;
}

GameObject* box(Engine& e, std::string name, GameObject* parent, Vec3 localPos, Vec3 size, Color color, bool solid) {
  GameObject* o = part(e, std::move(name), parent, MeshKind::Box, localPos, size, color);
  // Collider and obstacle go together, so what stops a body is also cut out of the walkable mesh.
  if (solid) {
    o->add<Collider>(ColliderDef{.size = size});
    o->add<NavObstacle>();
  }
  return o;
}

Collider* volume(GameObject* o, Vec3 size, Vec3 center) {
  return o->add<Collider>(ColliderDef{.center = center, .size = size, .isTrigger = true});
}

game::MoneyStack* moneyStack(Engine& e, std::string name, GameObject* parent, Vec3 worldPos) {
  GameObject* o = e.create(std::move(name), parent);
  o->setPosition(worldPos);
  o->tag = game::tags::MoneyStackCollider;
  volume(o, kMoneyVolumeSize, {0, kMoneyVolumeSize.y * 0.5f, 0});
  auto* m = o->add<game::MoneyStack>();
  GameObject* posParent = e.create("MoneyPosParent", o);
  posParent->setPosition({worldPos.x, 0, worldPos.z});  // the collection resets it to height 0
  m->moneyPosParent = posParent;
  // A faint mat marks where the notes pile up.
  GameObject* mat = e.create("Mat", o);
  auto* mr = mat->add<MeshRenderer>();
  mr->mesh = MeshKind::Box;
  mr->size = {kNoteColumns * kNoteSpacingX + 0.3f, 0.02f, kNoteRows * kNoteSpacingZ + 0.3f};
  mr->castShadow = false;
  mr->setSharedMaterial(makeMaterial(Color::rgb(120, 200, 120, 0.45f)));
  for (int row = 0; row < kNoteRows; ++row)
    for (int col = 0; col < kNoteColumns; ++col) {
      GameObject* p = e.create("MoneyPos " + std::to_string(row * kNoteColumns + col), posParent);
      // Centres the grid and lifts each position by half a note, so the first layer rests on the
      // ground. With 4 columns 0.5 apart, x runs -0.75, -0.25, 0.25, 0.75. Positions are stored
      // row by row, matching the numbers in their names.
      p->setLocalPosition({(col - (kNoteColumns - 1) * 0.5f) * kNoteSpacingX, kNoteSize.y * 0.5f,
                           (row - (kNoteRows - 1) * 0.5f) * kNoteSpacingZ});
      m->moneyPos.push_back(p);
    }
  return m;
}

Text* worldLabel(Engine& e, GameObject* parent, Vec3 localPos, std::string text, float size, Color color) {
  GameObject* o = e.create("Label", parent);
  o->setLocalPosition(localPos);
  auto* t = o->add<Text>();
  t->worldSpace = true;
  t->text = std::move(text);
  t->fontSize = size;
  t->color = color;
  t->outline = Color::rgb(30, 30, 40, 0.8f);
  return t;
}

StoreScene buildStore(Engine& e) {
  StoreScene s;
  buildFloor(e, s);
  buildPlayerSide(e, s);
  buildCustomerSide(e, s);
  buildStaff(e, s);
  buildUnlocks(e, s);
  return s;
}

namespace {
void buildStoreScene(Engine& e) { buildStore(e); }
// Constructed during static initialisation, which registers the scene without an explicit call.
const SceneRegistrar reg{{game::scenes::StoreName, game::scenes::StoreIndex, &buildStoreScene}};
}  // namespace

}  // namespace velto::scenes::store
