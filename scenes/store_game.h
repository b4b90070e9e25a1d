// The store scene "Velto-Store-Game Play": its builder, split by area so that each area's
// builder lives in its own file and grows there.
//
//   store_game.cpp       registers the scene and runs the area builders in the order below
//   store_floor.cpp      floor, walls, entrance doors, storage, shutter, crew, production
//                        points, goods templates, shelves and their areas, trash bin
//   store_player.cpp     avatar, camera, light, joystick, coin balance, sound manager
//   store_customers.cpp  customer spawner and exit, billing desk with queue and money stack,
//                        dressing rooms
//   store_staff.cpp      helper stations, upgrade spot, scene manager, tutorial
//   store_unlocks.cpp    buy points, last: what they open is already built, hidden
//
// Each builder records what it made in StoreScene, so later builders (and tests) can wire
// to it without searching. Scene values: scenes/store_values.h.
#pragma once
#include <string>
#include <vector>

#include "engine/component_names.h"
#include "engine/engine.h"
#include "engine/rendering.h"
#include "engine/widgets.h"

namespace velto::game {
class AudioManager;
class BillingDesk;
class CameraFollow;
class CoinsManager;
class DressingRoom;
class Shelf;
class Item;
class ProductionPoint;
class Joystick;
class MoneyStack;
class Player;
class PlayerController;
class CarryPile;
}  // namespace velto::game

namespace velto::scenes::store {

struct StoreScene {
  // Floor
  GameObject* floor = nullptr;
  GameObject* entranceDoor = nullptr;   ///< trigger volume with leaves "DoorL", "DoorR"
  GameObject* shutter = nullptr;        ///< tagged "StorageShutterDoor"; animator "Open"
  GameObject* crew = nullptr;           ///< "StorageCrew", with its route under "CrewRoute"
  std::vector<GameObject*> crewRoute;
  GameObject* truck = nullptr;
  GameObject* trashBin = nullptr;
  /// One template per kind, in kGoods order.
  std::vector<game::Item*> goodsTemplates;
  /// One production point per kind, in kGoods order.
  std::vector<game::ProductionPoint*> productionPoints;
  /// Every shelf, in kShelves order (hidden ones included).
  std::vector<game::Shelf*> shelves;
  /// Hidden areas that buy points open, by name ("Area Dress Pant", ...).
  std::vector<GameObject*> areas;

  // Player side
  GameObject* camera = nullptr;
  game::CameraFollow* cameraFollow = nullptr;
  GameObject* canvas = nullptr;
  game::Joystick* joystick = nullptr;
  GameObject* avatar = nullptr;
  game::PlayerController* playerController = nullptr;
  game::CarryPile* carryPile = nullptr;
  game::Player* player = nullptr;
  game::CoinsManager* coins = nullptr;
  game::AudioManager* audio = nullptr;

  // Customers' side
  GameObject* customerSpawner = nullptr;  ///< child "Exit" (tagged "Exit"), "ExitPoint"
  GameObject* moneyNoteTemplate = nullptr;
  game::BillingDesk* billingDesk = nullptr;
  std::vector<GameObject*> queueSlots;
  game::MoneyStack* deskMoney = nullptr;
  std::vector<game::DressingRoom*> dressingRooms;

  // Unlocks and staff
  std::vector<GameObject*> buyPoints;      ///< tagged "BuyPoint", in kBuyPoints order
  std::vector<GameObject*> helperStations; ///< tagged "HelperSpawner"
  GameObject* playerUpgrade = nullptr;     ///< tagged "PlayerUpgrade"

  /// An object built by any area, by name (areas, dressing rooms, stations).
  GameObject* named(const std::string& name) const;
  std::vector<GameObject*> all;  ///< every object registered for named()
};

// The area builders, in the order the scene runs them.
void buildFloor(Engine& e, StoreScene& s);
void buildPlayerSide(Engine& e, StoreScene& s);
void buildCustomerSide(Engine& e, StoreScene& s);
void buildStaff(Engine& e, StoreScene& s);
void buildUnlocks(Engine& e, StoreScene& s);

/// The whole store; returns what was built.
StoreScene buildStore(Engine& e);

// --- Shared pieces for the area builders ------------------------------------------------------
/// A box with a mesh; solid and an obstacle of the walkable mesh when `solid`.
GameObject* box(Engine& e, std::string name, GameObject* parent, Vec3 localPos, Vec3 size, Color color,
                bool solid = true);
/// A mesh piece under `parent` (look only, no body), `size` in local units.
GameObject* part(Engine& e, std::string name, GameObject* parent, MeshKind mesh, Vec3 localPos, Vec3 size, Color c);
/// A box limb hanging from a pivot (hip or shoulder) that the pose swings; returns the pivot.
GameObject* limb(Engine& e, std::string name, GameObject* parent, Vec3 pivot, Vec3 size, Color c);
/// The carry stack of a carrier (avatar or helper): its "ItemCollectPos" at `collectPoint`
/// and a CarryPile holding at most `carryLimit` goods, animating `anim`.
game::CarryPile* carryStack(Engine& e, GameObject* carrier, Vec3 collectPoint, int carryLimit, Animator* anim);
/// A trigger box volume (no mesh), `size` in local units, its centre `center` above the object.
Collider* volume(GameObject* o, Vec3 size, Vec3 center = {});
/// A money stack: 12 note positions a layer under "MoneyPosParent" at world height 0.
game::MoneyStack* moneyStack(Engine& e, std::string name, GameObject* parent, Vec3 worldPos);
/// A world-space label above an object.
Text* worldLabel(Engine& e, GameObject* parent, Vec3 localPos, std::string text, float size, Color color);

}  // namespace velto::scenes::store
