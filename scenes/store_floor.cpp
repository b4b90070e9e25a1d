// The store's floor: walls, entrance doors, storage with its shutter and crew, production
// points with the goods templates, shelves (open ones and those in areas buy points open) and
// the trash bin. Scene values: store_values.h.
#include <cmath>

#include "engine/animation.h"
#include "engine/navigation.h"
#include "engine/physics.h"
#include "engine/rendering.h"
#include "game/shell/GameFacts.h"
#include "game/store/AreaLink.h"
#include "game/goods/Shelf.h"
#include "game/goods/Item.h"
#include "game/goods/ItemSpawner.h"
#include "game/goods/ProductionPoint.h"
#include "game/staff/RouteWalker.h"
#include "game/store/DoorSliding.h"
#include "game/store/Scroll.h"
#include "game/store/StorageCrew.h"
#include "scenes/store_game.h"
#include "scenes/store_goods_looks.h"
#include "scenes/store_looks.h"
#include "scenes/store_values.h"

namespace velto::scenes::store {

namespace {

// Creates the store's physical set as engine objects and records them in StoreScene for the
// builders that follow. buildFloor, at the end, drives the helpers, and their order carries data:
// the goods templates must exist before buildProduction takes them by index, and buildShelves must
// have created the areas before areaOf can find them by name. Closed areas and the production
// points tied to them are built in full and then set inactive. setPosition takes world
// coordinates, while box, volume and label positions are relative to the parent.
GameObject* walkable(Engine& e, std::string name, Vec3 center, Vec3 size, Color color, const char* texture) {
  GameObject* o = e.create(std::move(name));
  o->setPosition(center);
  auto* mr = o->add<MeshRenderer>();
  mr->mesh = MeshKind::Box;
  mr->size = size;
  mr->castShadow = false;
  mr->setSharedMaterial(makeMaterial(color, texture));
  o->add<Collider>(ColliderDef{.size = size});
  o->add<NavFloor>();
  return o;
}

/// A wall from (x0, z0) to (x1, z1) along one axis, standing on the floor.
void wall(Engine& e, GameObject* parent, std::string name, float x0, float z0, float x1, float z1) {
  const float t = kWallThickness;
  // The box is centred on the line, and abs lets the end points come in either order. From (-10,
  // 8) to (10, 8) the x size is 20 and the z size of 0 is raised to the thickness. The ends must
  // share x or z, or the box fills the whole rectangle between them.
  Vec3 size{std::max(std::abs(x1 - x0), t), kWallHeight, std::max(std::abs(z1 - z0), t)};
  box(e, std::move(name), parent, {(x0 + x1) * 0.5f, kWallHeight * 0.5f, (z0 + z1) * 0.5f}, size, kWallColor);
}

void buildWalls(Engine& e, StoreScene& s) {
  GameObject* walls = e.create("Walls");
  const float w = kHalfWidth, d = kHalfDepth;
  const float door = kEntranceWidth * 0.5f, shutter = kShutterWidth * 0.5f;
  wall(e, walls, "Wall North", -w, d, w, d);
  wall(e, walls, "Wall West", -w, -d, -w, d);
  wall(e, walls, "Wall East", w, -d, w, d);
  // The two southern pieces leave a gap of kEntranceWidth around kEntranceX for the door: with the
  // entrance at x 2 and 4 wide, one ends at 0 and the other starts at 4.
  wall(e, walls, "Wall South West", -w, -d, kEntranceX - door, -d);
  wall(e, walls, "Wall South East", kEntranceX + door, -d, w, -d);
  wall(e, walls, "Storage Wall West", -w, kStorageWallZ, -shutter, kStorageWallZ);
  wall(e, walls, "Storage Wall East", shutter, kStorageWallZ, w, kStorageWallZ);
  // The sidewalk ends in a railing on its open sides, standing on the sidewalk's edge.
  const float t = kWallThickness, south = -d - kSidewalkDepth;
  // The y of both arguments is ignored: height and centre come from kRailingHeight, so a railing
  // stands on the ground.
  const auto railing = [&](std::string name, Vec3 center, Vec3 size) {
    box(e, std::move(name), walls, {center.x, kRailingHeight * 0.5f, center.z}, {size.x, kRailingHeight, size.z},
        kRailingColor);
  };
  // Moved inwards by half the thickness, so the outer face lines up with the sidewalk's edge.
  railing("Railing South", {0, 0, south + t * 0.5f}, {w * 2, 0, t});
  railing("Railing West", {-w + t * 0.5f, 0, (south - d) * 0.5f}, {t, 0, kSidewalkDepth});
  railing("Railing East", {w - t * 0.5f, 0, (south - d) * 0.5f}, {t, 0, kSidewalkDepth});
  s.all.push_back(walls);
}

void buildEntrance(Engine& e, StoreScene& s) {
  GameObject* door = e.create("EntranceDoor");
  door->setPosition({kEntranceX, 0, -kHalfDepth});
  volume(door, {kEntranceWidth, 2.4f, 3.2f}, {0, 1.2f, 0});
  const float half = kEntranceWidth * 0.5f;
  auto* sliding = door->add<game::DoorSliding>();
  sliding->duration = kDoorDuration;
  for (int side = 0; side < 2; ++side) {
    // Each leaf turns about its hinge at the door frame.
    GameObject* leaf = e.create(side == 0 ? "DoorL" : "DoorR", door);
    leaf->setLocalPosition({side == 0 ? -half : half, 0, 0});
    // The glass is offset from its hinge towards the middle. For an entrance 4 wide, the left leaf
    // hinges at -2 and its glass runs from -1.975 to -0.025, leaving a 0.05 slit between the
    // leaves. It is not solid, so it neither blocks anyone nor cuts the walkable mesh.
    box(e, "Glass", leaf, {side == 0 ? half * 0.5f : -half * 0.5f, 1.1f, 0}, {half - 0.05f, 2.2f, 0.08f}, kDoorColor,
        false);
    (side == 0 ? sliding->doorL : sliding->doorR) = leaf;
  }
  s.entranceDoor = door;
  s.all.push_back(door);
}

void buildStorage(Engine& e, StoreScene& s) {
  GameObject* storageFloor = e.create("StorageFloor");
  // The main floor's top is at 0 and this slab spans 0.002 to 0.006, so the two surfaces don't
  // flicker through each other. It has no collider or NavFloor; walking still happens on the main
  // floor.
  storageFloor->setPosition({0, 0.004f, (kStorageWallZ + kHalfDepth) * 0.5f});
  auto* mr = storageFloor->add<MeshRenderer>();
  mr->mesh = MeshKind::Box;
  mr->size = {kHalfWidth * 2, 0.004f, kHalfDepth - kStorageWallZ};
  mr->castShadow = false;
  mr->setSharedMaterial(makeMaterial(kStorageFloorColor, kStorageTexture));

  // The shutter: the crew's pass through its volume opens or closes it; shut, it is a wall.
  GameObject* shutter = e.create("StorageShutter");
  shutter->setPosition({0, 0, kStorageWallZ});
  shutter->tag = game::tags::StorageShutterDoor;
  volume(shutter, {kShutterWidth, 2.4f, 1.4f}, {0, 1.2f, 0});
  auto* anim = shutter->add<Animator>();
  anim->states = {"Closed", "Open"};
  anim->state = "Closed";
  anim->motions = {shutterRoll()};
  box(e, "Leaf", shutter, {0, kWallHeight * 0.5f, 0}, {kShutterWidth, kWallHeight, 0.15f}, kShutterColor);
  s.shutter = shutter;

  GameObject* truck = e.create("Truck");
  truck->setPosition(kTruckPosition);
  auto* truckAnim = truck->add<Animator>();
  truckAnim->states = {"Idle", "Move"};
  truckAnim->motions = {truckPull()};
  // The cargo runs from z -2 to 2 and the cab from -3.4 to -2, so they meet without a gap and the
  // nose points to -z.
  box(e, "Cargo", truck, {0, 1.2f, 0}, {2.4f, 2, 4}, Color::rgb(230, 230, 236));
  box(e, "Cab", truck, {0, 0.9f, -2.7f}, {2.4f, 1.6f, 1.4f}, Color::rgb(220, 80, 70));
  s.truck = truck;

  GameObject* route = e.create("CrewRoute");
  for (size_t i = 0; i < kCrewRoute.size(); ++i) {
    GameObject* wp = e.create("Waypoint " + std::to_string(i), route);
    wp->setPosition(kCrewRoute[i]);
    s.crewRoute.push_back(wp);
  }

  GameObject* crew = e.create("StorageCrew");
  // The crew starts on the first waypoint, so kCrewRoute must not be empty.
  crew->setPosition(kCrewRoute[0]);
  crew->add<Collider>(ColliderDef{.center = {0, 0.9f, 0}, .size = {0.8f, 1.8f, 0.8f}});  // meets the volumes
  auto* crewAnim = crew->add<Animator>();
  crewAnim->states = {"Idle", "Walk"};
  crewAnim->motions = {crewBob()};
  box(e, "Body", crew, {0, 0.9f, 0}, {0.7f, 1.6f, 0.5f}, Color::rgb(70, 110, 170), false);
  box(e, "Load", crew, {0, 1.1f, 0.45f}, {0.6f, 0.5f, 0.4f}, kProductionColor, false);
  GameObject* load = e.create("ItemSpawnPoint", crew);
  load->setLocalPosition({0, 1.4f, 0.45f});
  auto* walker = crew->add<game::RouteWalker>();
  for (GameObject* wp : s.crewRoute) walker->waypoints.push_back(wp);
  walker->speed = kCrewSpeed;
  walker->truckAnim = truckAnim;
  walker->crewAnim = crewAnim;
  auto* sc = crew->add<game::StorageCrew>();
  sc->itemSpawnPoint = load;
  // The conveyor that brings the truck's load in.
  GameObject* belt = box(e, "Conveyor", storageFloor, {kConveyorX, 0.1f, 0}, kConveyorSize, kConveyorColor,
                         false);
  // box sets only a plain colour, so the striped material has to replace it afterwards; scrolling
  // would not show on a plain surface.
  belt->get<MeshRenderer>()->setSharedMaterial(makeMaterial(kConveyorColor, "tile/stripes"));
  belt->add<game::Scroll>()->scrollSpeed = kConveyorSpeed;
  s.crew = crew;
  s.all.push_back(crew);
}

void buildGoodsTemplates(Engine& e, StoreScene& s) {
  for (const GoodsKind& k : kGoods) {
    GameObject* t = e.createTemplate(std::string("Goods ") + k.name);
    volume(t, kGoodsTrigger, {0, kGoodsTrigger.y * 0.5f, 0});
    buildGoodsLooks(e, t, k);
    auto* item = t->add<game::Item>();
    // This name is the key shared with the shelves: buildShelves matches a layout's kind against
    // the same k.name.
    item->itemName = k.name;
    item->notSpawnAuto = kGoodsNotSpawnAuto;
    item->speed = kGoodsJumpTime;
    item->jumpPower = kGoodsJumpPower;
    s.goodsTemplates.push_back(item);
  }
}

/// The area that holds the shelf for `kind`, or nullptr when that shelf is open from the start.
GameObject* areaOf(const StoreScene& s, const char* kind) {
  // Wrapping one side in std::string compares characters; two const char* would compare addresses.
  // If the area isn't built yet, named returns nullptr and the kind passes for an open one.
  for (const ShelfLayout& layout : kShelves)
    if (layout.area && std::string(layout.kind) == kind) return s.named(layout.area);
  return nullptr;
}

// After the shelves: a table whose shelf stands in a closed area is shown with that area.
void buildProduction(Engine& e, StoreScene& s) {
  GameObject* row = e.create("Production");
  // The link sits on the row, which stays active, while the points it lists start hidden.
  auto* link = row->add<game::AreaLink>();
  for (size_t i = 0; i < kGoods.size(); ++i) {
    GameObject* p = e.create(std::string("ProductionPoint ") + kGoods[i].name, row);
    p->setPosition({kProductionX[i], 0, kProductionZ});
    volume(p, {kProductionTableSize.x, 2, kProductionTableSize.z}, {0, 1, 0});
    box(e, "Pallet", p, {0, kProductionTableSize.y * 0.5f, 0}, kProductionTableSize, kProductionColor, false);
    worldLabel(e, p, {0, 0.05f, kProductionTableSize.z * 0.5f + 0.45f}, kGoods[i].label, kFloorLabelSize,
               Color::white());
    if (GameObject* area = areaOf(s, kGoods[i].name)) {
      // members and areas are parallel lists: equal indices belong together, so push to both or
      // neither.
      link->members.push_back(p);
      link->areas.push_back(area);
      p->setActive(false);
    }
    for (int r = 0; r < kSlotRows; ++r)
      for (int c = 0; c < kSlotColumns; ++c) {
        GameObject* slot = e.create("Slot " + std::to_string(r * kSlotColumns + c), p);
        // Centres the grid on the table top: 3 columns 0.5 apart would land at -0.5, 0 and 0.5.
        slot->setLocalPosition({(c - (kSlotColumns - 1) * 0.5f) * kSlotSpacing, kProductionTableSize.y,
                                (r - (kSlotRows - 1) * 0.5f) * kSlotSpacing});
        slot->add<game::ItemSpawner>();
      }
    auto* point = p->add<game::ProductionPoint>();
    point->itemPrefabs.push_back(s.goodsTemplates[i]);
    s.productionPoints.push_back(point);
  }
}

void buildTrashBin(Engine& e, StoreScene& s) {
  GameObject* bin = e.create("TrashBin");
  bin->setPosition(kTrashBinPosition);
  bin->tag = game::tags::TrashBin;
  // Reaches 0.6 past the solid body on each side, so a carrier triggers it without having to touch
  // the bin.
  volume(bin, {2.2f, 2, 2.2f}, {0, 1, 0});
  GameObject* body = e.create("Bin", bin);
  body->setLocalPosition({0, 0.5f, 0});
  auto* mr = body->add<MeshRenderer>();
  mr->mesh = MeshKind::Cylinder;
  mr->size = {1, 1, 1};
  mr->setSharedMaterial(makeMaterial(kTrashBinColor));
  body->add<Collider>(ColliderDef{.size = {1, 1, 1}});
  body->add<NavObstacle>();
  box(e, "Rim", bin, {0, 1.02f, 0}, {1.1f, 0.06f, 1.1f}, Color::rgb(60, 64, 70), false);
  worldLabel(e, bin, {0, 1.7f, 0}, kTrashBinLabel, kFloorLabelSize, Color::white());
  s.trashBin = bin;
}

game::Shelf* buildShelf(Engine& e, const ShelfLayout& layout, GameObject* parent, const GoodsKind& kind) {
  const Color kindColor = kind.color;
  GameObject* o = e.create(std::string("Shelf ") + layout.kind, parent);
  // A world position, so the shelf lands where the layout says, whatever pivot its area has.
  o->setPosition(layout.position);
  o->tag = game::tags::Shelf;
  const Vec3 reach{kShelfSize.x + 2 * kShelfReach, 2, kShelfSize.z + 2 * kShelfReach};
  volume(o, reach, {0, 1, 0});
  box(e, "Body", o, {0, kShelfSize.y * 0.5f, 0}, kShelfSize, kShelfColor);
  box(e, "Sign", o, {0, kShelfSize.y * 0.5f, -kShelfSize.z * 0.5f - 0.02f}, {kShelfSize.x * 0.8f, 0.3f, 0.04f},
      kindColor, false);
  worldLabel(e, o, {0, kShelfSize.y + 0.55f, 0}, kind.label, kFloorLabelSize, Color::white());
  auto* shelf = o->add<game::Shelf>();
  shelf->shelfFoodName = layout.kind;
  const float step = kShelfSize.x / kShelfSlots;
  for (int i = 0; i < kShelfSlots; ++i) {
    GameObject* slot = e.create("ShelfPos " + std::to_string(i), o);
    // Each slot sits in the middle of an equal share of the width: a shelf 4 wide with 4 slots
    // gets -1.5, -0.5, 0.5 and 1.5.
    slot->setLocalPosition({-kShelfSize.x * 0.5f + step * (i + 0.5f), kShelfSize.y, 0});
    shelf->shelfPos.push_back(slot);
  }
  GameObject* top = e.create("ShelfTop", o);
  // Both are children of the shelf, so the local position carries over as it is. This needs at
  // least one slot.
  top->setLocalPosition(shelf->shelfPos[0]->localPosition());
  shelf->shelfTopTransform = top;
  GameObject* helperPos = e.create("HelperPos", o);
  // The helper stands on the side away from the customers, and the half turn makes it face the
  // shelf.
  helperPos->setLocalPosition({0, 0, kShelfSize.z * 0.5f + 1.0f});
  helperPos->setLocalEulerAngles({0, 180, 0});
  shelf->HelperPos = helperPos;
  // Customers' standing spots: on the aisle side, facing the shelf.
  for (int i = 0; i < kShelfSpots; ++i) {
    GameObject* spot = e.create("CustomerPoint " + std::to_string(i), o);
    spot->tag = game::tags::CustomerPoint;
    // Spots are 2 apart and centred, so 3 of them would stand at -2, 0 and 2. buildShelves repeats
    // the z offset when it places an area's pivot; change both together.
    spot->setLocalPosition({(i - (kShelfSpots - 1) * 0.5f) * 2.0f, 0, -kShelfSize.z * 0.5f - 0.9f});
    volume(spot, {0.6f, 2, 0.6f}, {0, 1, 0});
  }
  return shelf;
}

void buildShelves(Engine& e, StoreScene& s) {
  GameObject* open = e.create("Shelves");
  for (const ShelfLayout& layout : kShelves) {
    GameObject* parent = open;
    if (layout.area) {
      // The first shelf that names an area creates it; later ones find it here and share it.
      parent = s.named(layout.area);
      if (!parent) {
        parent = e.create(layout.area);
        // Its pivot among its customers' spots: the unlock punch scales the area about it, so
        // a customer choosing a spot mid-punch aims close to where the spot settles.
        Vec3 sum{};
        int n = 0;
        for (const ShelfLayout& other : kShelves)
          if (other.area && std::string(other.area) == layout.area) {
            sum = sum + Vec3{other.position.x, 0, other.position.z - kShelfSize.z * 0.5f - 0.9f};
            ++n;
          }
        // n is at least 1, since the current layout matches itself. The pivot is placed before a
        // shelf is attached, because moving it later would carry the shelves along. Shelves at x
        // -4 and 4 give a pivot at x 0.
        parent->setPosition(sum * (1.0f / static_cast<float>(n)));
        s.areas.push_back(parent);
        s.all.push_back(parent);
      }
    }
    // A kind that matches no goods falls back to the first entry's colour and label, but the shelf
    // still keeps the layout's own kind as its name.
    const GoodsKind* kind = &kGoods[0];
    for (const GoodsKind& k : kGoods)
      if (std::string(k.name) == layout.kind) kind = &k;
    s.shelves.push_back(buildShelf(e, layout, parent, *kind));
  }
  // Areas stay hidden until their buy point opens them.
  for (GameObject* a : s.areas) a->setActive(false);
}

}  // namespace

void buildFloor(Engine& e, StoreScene& s) {
  // 0.2 thick and centred at -0.1, so the walking surface is at height 0, from which the other
  // heights are counted.
  s.floor = walkable(e, "Floor", {0, -0.1f, 0}, {kHalfWidth * 2, 0.2f, kHalfDepth * 2}, kFloorColor,
                     kFloorTexture);
  // Shares its north edge with the floor: with a half depth of 10 and a sidewalk 4 deep, it spans
  // z -14 to -10.
  walkable(e, "Sidewalk", {0, -0.1f, -kHalfDepth - kSidewalkDepth * 0.5f}, {kHalfWidth * 2, 0.2f, kSidewalkDepth},
           kSidewalkColor, kSidewalkTexture);
  buildWalls(e, s);
  buildEntrance(e, s);
  buildStorage(e, s);
  buildGoodsTemplates(e, s);
  buildShelves(e, s);
  buildProduction(e, s);
  buildTrashBin(e, s);
}

}  // namespace velto::scenes::store
