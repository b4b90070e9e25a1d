// Scene values of the store "Velto-Store-Game Play", in one place: the floor plan, the goods,
// shelves, production points, money stacks, the avatar, camera and joystick, prices and sounds.
//
// Floor plan (top view; x to the right, z away from the camera; one character ~ 2 units):
//
//   z=15  +------------------------------------------+   north wall
//         |  STORAGE   crew home (0,13)   truck dock |
//   z=10  +=================[shutter]================+   storage wall, shutter at x = 0
//   z=8   |  P  P  P  P       ·       P  P  P     bin|   production points, trash bin
//         | upg                                      |   upgrade spot west
//   z=3   |  TShirt  [Dress]  [Jacket]  [Lipstick] H |   shelves ([..] behind buy points),
//   z=-3  |  Shoe    [Pant]   [Blush]              H |   helper stations H east
//         |                                    $     |   desk money stack
//   z=-7  |        Q  Q  Q  Q  Q  Q  Q  Q  Q desk    |   the queue runs west from the desk
//   z=-9  | D1 [D2]                                  |   dressing rooms
//         | D1 [D2]                                  |
//   z=-15 +------------------[doors]-----------------+   entrance, automatic doors at x = 0
//   z=-18      spawn (-6)              exit (6)          sidewalk: customers come and go
//
// Everything stands on one walkable floor (the store and its sidewalk); walls, shelves,
// counters, production tables and the closed shutter are obstacles of the walkable mesh.
#pragma once
#include <array>

#include "engine/math.h"

namespace velto::scenes::store {

// --- Floor and walls -------------------------------------------------------------------------
inline constexpr float kHalfWidth = 20;   ///< store spans x in [-20, 20]
inline constexpr float kHalfDepth = 15;   ///< store spans z in [-15, 15]
inline constexpr float kSidewalkDepth = 6;///< outside the entrance, z in [-21, -15]
inline constexpr float kWallHeight = 2.6f;
inline constexpr float kWallThickness = 0.4f;
/// The railing round the sidewalk's three open sides: higher than the avatar's step, so
/// nobody walks off the world.
inline constexpr float kRailingHeight = 1.1f;
inline constexpr Color kRailingColor = Color::rgb(96, 100, 112);
inline constexpr Color kFloorColor = Color::rgb(214, 186, 150);
inline constexpr Color kSidewalkColor = Color::rgb(128, 134, 146);
inline constexpr Color kWallColor = Color::rgb(232, 236, 244);
inline constexpr Color kStorageFloorColor = Color::rgb(150, 150, 156);
/// Floor textures the front-end draws: a tile every 2 units inside, 1 unit outside.
inline constexpr const char* kFloorTexture = "store/floor";
inline constexpr const char* kStorageTexture = "store/storage";
inline constexpr const char* kSidewalkTexture = "store/sidewalk";

// --- Entrance and its automatic doors --------------------------------------------------------
inline constexpr float kEntranceX = 0;
inline constexpr float kEntranceWidth = 4;
/// Seconds of one opening or closing turn of the door leaves.
inline constexpr float kDoorDuration = 0.35f;
inline constexpr Color kDoorColor = Color::rgb(160, 210, 235, 0.55f);

// --- Storage, shutter, crew ------------------------------------------------------------------
inline constexpr float kStorageWallZ = 10;
inline constexpr float kShutterWidth = 3;
inline constexpr Color kShutterColor = Color::rgb(150, 156, 168);
/// The crew's route: entry 0 is home; it walks out through the shutter along the production
/// row and back.
inline constexpr std::array<Vec3, 5> kCrewRoute{{{0, 0, 13}, {0, 0, 11.5f}, {0, 0, 8.6f}, {-17, 0, 8.6f}, {13, 0, 8.6f}}};
inline constexpr float kCrewSpeed = 5;
inline constexpr Vec3 kTruckPosition{8, 0, 12.5f};
/// The conveyor from the truck dock to the crew's home, along x; texture lengths per second.
inline constexpr float kConveyorX = 4;
inline constexpr Vec3 kConveyorSize{5, 0.2f, 1.2f};
inline constexpr float kConveyorSpeed = 0.5f;
inline constexpr Color kConveyorColor = Color::rgb(70, 74, 82);

// --- Goods -----------------------------------------------------------------------------------
struct GoodsKind {
  const char* name;
  Color color;
  /// What the tables, shelves and helpers' windows call the kind.
  const char* label;
};
/// Every kind the store sells, in production-row order. The clothes kinds have a hand look
/// (child 0, folded) and a shelf look (child 1, on display); shoes have one look.
inline constexpr std::array<GoodsKind, 7> kGoods{{
    {"TShirt", Color::rgb(66, 133, 244), "T-shirts"},
    {"Shoe", Color::rgb(120, 78, 52), "Shoes"},
    {"Dress", Color::rgb(233, 84, 140), "Dresses"},
    {"Pant", Color::rgb(52, 73, 110), "Trousers"},
    {"Jacket", Color::rgb(60, 150, 90), "Jackets"},
    {"Lipstick", Color::rgb(200, 30, 60), "Lipstick"},
    {"Blush", Color::rgb(245, 160, 170), "Blush"},
}};
/// Pick-up jump: seconds and height.
inline constexpr float kGoodsJumpTime = 0.3f;
inline constexpr float kGoodsJumpPower = 2;
/// Taken goods wait for the crew's next refill.
inline constexpr bool kGoodsNotSpawnAuto = true;
/// The goods' trigger box (world units).
inline constexpr Vec3 kGoodsTrigger{0.6f, 0.6f, 0.6f};

// --- Production points -----------------------------------------------------------------------
/// A low table per kind in front of the storage wall; x positions in kGoods order.
inline constexpr std::array<float, 7> kProductionX{-17, -13, -9, -5, 5, 9, 13};
inline constexpr float kProductionZ = 8;
inline constexpr Vec3 kProductionTableSize{3, 0.12f, 2};
inline constexpr int kSlotColumns = 3, kSlotRows = 2;
inline constexpr float kSlotSpacing = 0.85f;
inline constexpr Color kProductionColor = Color::rgb(206, 168, 120);
/// Height of the labels on tables, shelves and the bin (a world label's size; 100 = one
/// unit): readable from the camera's distance.
inline constexpr float kFloorLabelSize = 72;
/// A buy point's remaining price, larger than the signs.
inline constexpr float kPriceLabelSize = 96;

// --- Trash bin -------------------------------------------------------------------------------
inline constexpr Vec3 kTrashBinPosition{17.5f, 0, 8};
inline constexpr const char* kTrashBinLabel = "Trash: anything";
inline constexpr Color kTrashBinColor = Color::rgb(90, 96, 104);

// --- Shelves ---------------------------------------------------------------------------------
struct ShelfLayout {
  const char* kind;
  Vec3 position;
  /// Area that opens it; nullptr = open from the start.
  const char* area;
};
inline constexpr std::array<ShelfLayout, 7> kShelves{{
    {"TShirt", {-12, 0, 3}, nullptr},
    {"Shoe", {-12, 0, -3}, nullptr},
    {"Dress", {-5, 0, 3}, "Area Dress Pant"},
    {"Pant", {-5, 0, -3}, "Area Dress Pant"},
    {"Jacket", {2, 0, 3}, "Area Jacket Blush"},
    {"Blush", {2, 0, -3}, "Area Jacket Blush"},
    {"Lipstick", {9, 0, 3}, "Area Lipstick"},
}};
/// Shelf body: length along x, height, depth along z.
inline constexpr Vec3 kShelfSize{4, 1.3f, 1};
inline constexpr int kShelfSlots = 6;
/// The stocking volume reaches this far beyond the body on every side.
inline constexpr float kShelfReach = 0.9f;
/// Customers' standing spots per shelf (south side, facing the shelf).
inline constexpr int kShelfSpots = 2;
inline constexpr Color kShelfColor = Color::rgb(250, 250, 252);

// --- Buy points and what they open -----------------------------------------------------------
// The store opens in a chain: each area brings the next buy points with it, so the crowd (one
// customer per shelf shown at the start plus one per completed point) never outgrows the
// customer spots of the shelves shown (kShelfSpots each): 2 customers / 4 spots at the start,
// then 3/8, 4-6/8-12, 7-8/12-14. The first helper station comes with the first area and costs
// little: before a helper restocks, the avatar cannot keep more shelves full, and customers
// that areas bring wait at empty shelves instead of paying (docs/balance.md). Each price is a
// few minutes of the income the store makes when it is offered.
struct BuyPointLayout {
  int srNo;
  int price;  ///< a multiple of 5
  const char* unlocks;  ///< the guarded object's name
  Vec3 position;
  /// The area that brings this point with it; nullptr = shown from the start.
  const char* shownBy;
  /// The guarded part of the floor, kept off the walkable mesh while the point stands
  /// (centre and size, world units); zero size = nothing to keep off.
  Vec3 closedCenter, closedSize;
};
inline constexpr std::array<BuyPointLayout, 6> kBuyPoints{{
    {1, 50, "Area Dress Pant", {-5, 0, 0}, nullptr, {-5, 0, -0.55f}, {5.2f, 2, 8.9f}},
    {2, 100, "DressingRoom 2", {-15.5f, 0, -7.6f}, "Area Dress Pant", {}, {}},
    {3, 150, "Area Jacket Blush", {2, 0, 0}, "Area Dress Pant", {2, 0, -0.55f}, {5.2f, 2, 8.9f}},
    {4, 75, "HelperStation 1", {17.5f, 0, 0.5f}, "Area Dress Pant", {}, {}},
    {5, 250, "Area Lipstick", {9, 0, 0}, "Area Jacket Blush", {9, 0, 2.45f}, {5.2f, 2, 2.9f}},
    {6, 200, "HelperStation 2", {17.5f, 0, 4}, "Area Jacket Blush", {}, {}},
}};
inline constexpr float kBuyPointSize = 1.6f;
inline constexpr Color kBuyPointColor = Color::rgb(255, 196, 60);
inline constexpr Color kClosedFloorColor = Color::rgb(255, 196, 60, 0.35f);
inline constexpr Color kUnlockBurstColor = Color::rgb(255, 214, 90);
inline constexpr int kUnlockBurstCount = 48;

// --- Carry-limit upgrade window --------------------------------------------------------------
inline constexpr Vec2 kUpgradeWindowSize{400, 300};
inline constexpr Color kWindowColor = Color::rgb(30, 34, 56, 0.9f);
inline constexpr Color kUpgradeButtonColor = Color::rgb(80, 190, 100);
/// The close button in the top right corner of the pads' windows: its size and its centre's
/// offset from that corner, canvas pixels.
inline constexpr float kWindowCloseSize = 52;
inline constexpr Vec2 kWindowCloseOffset{-36, -36};

// --- Leaving the store -----------------------------------------------------------------------
/// A mat on the sidewalk that opens the main menu.
inline constexpr Vec3 kMenuMatPosition{-16, 0, -18};
inline constexpr Vec3 kMenuMatSize{3, 0.04f, 3};
inline constexpr Color kMenuMatColor = Color::rgb(120, 130, 220);

// --- Billing desk, queue, money --------------------------------------------------------------
inline constexpr Vec3 kDeskPosition{15, 0, -7};
inline constexpr Vec3 kCounterSize{1.2f, 1, 4};
/// Where the avatar stands to serve (inside the desk's volume, behind the counter).
inline constexpr Vec3 kCashierSpot{17, 0, -7};
/// The desk's volume: the counter, the cashier spot and queue slot 0 only.
inline constexpr Vec3 kDeskVolumeCenter{15.3f, 1, -7};
inline constexpr Vec3 kDeskVolumeSize{5.2f, 2, 1.6f};  ///< x from 12.7: slot 1 stays outside
inline constexpr Vec3 kPackageBoxPos{15, 1.05f, -7};
/// Queue slots, head first: the line runs west from the counter along the desk's aisle, so a
/// customer joining the tail never crosses the slots ahead, and a served one leaves south
/// without crossing the line. Each faces the slot ahead (slot 0 faces the counter). Slot 1
/// stands clear of the desk's volume.
inline constexpr std::array<Vec3, 12> kQueueSlots{{{13.4f, 0, -7}, {11.9f, 0, -7}, {10.5f, 0, -7},
    {9.1f, 0, -7}, {7.7f, 0, -7}, {6.3f, 0, -7}, {4.9f, 0, -7}, {3.5f, 0, -7}, {2.1f, 0, -7},
    {0.7f, 0, -7}, {-0.7f, 0, -7}, {-2.1f, 0, -7}}};
inline constexpr Vec3 kDeskMoneyPosition{16.8f, 0, -3.9f};
inline constexpr Color kCounterColor = Color::rgb(120, 84, 60);

/// A money stack's layer: 4 columns x 3 rows of notes, spacing in x and z.
inline constexpr int kNoteColumns = 4, kNoteRows = 3;
inline constexpr float kNoteSpacingX = 0.36f, kNoteSpacingZ = 0.56f;
inline constexpr Vec3 kNoteSize{0.3f, 0.06f, 0.5f};
inline constexpr Vec3 kMoneyVolumeSize{2, 2, 2.2f};
inline constexpr Color kNoteColor = Color::rgb(90, 180, 90);

// --- Dressing rooms --------------------------------------------------------------------------
struct DressingRoomLayout {
  const char* name;
  Vec3 position;  ///< centre of the cubicle's floor
  bool open;      ///< false: a buy point opens it
};
inline constexpr std::array<DressingRoomLayout, 2> kDressingRooms{{
    {"DressingRoom 1", {-18.5f, 0, -12}, true},
    {"DressingRoom 2", {-15.5f, 0, -12}, false},
}};
inline constexpr Vec3 kCubicleSize{3, 2.4f, 6};
/// The room's money stack stands in front of it (relative to the room).
inline constexpr Vec3 kRoomMoneyOffset{0, 0, 4.6f};
inline constexpr Color kCurtainColor = Color::rgb(170, 60, 90);
/// Depth of the barrier across a room's entrance (thinner than the avatar is wide).
inline constexpr float kBoundaryThickness = 0.2f;

// --- Helper stations and the upgrade spot ----------------------------------------------------
inline constexpr std::array<Vec3, 2> kHelperStations{{{17.5f, 0, 0.5f}, {17.5f, 0, 4}}};
inline constexpr Vec3 kPlayerUpgradePosition{-17.5f, 0, 5.5f};

// --- Staff: helpers, their stations and windows ----------------------------------------------
/// Per station, in kHelperStations order: its number (prefix of its saved keys), the hiring
/// price (also the first upgrade price and the step of both upgrade series), and what one
/// capacity and one speed upgrade add.
struct HelperStationLayout {
  int srNo;
  int moneyIncreaseVal;
  int increaseCapacityVal;
  int increaseSpeedVal;
};
inline constexpr std::array<HelperStationLayout, 2> kHelperStationLayouts{{{1, 100, 1, 1}, {2, 200, 1, 1}}};
/// Where a station's helper appears, relative to the station point.
inline constexpr Vec3 kHelperSpawnOffset{-1.6f, 0, 0};
/// The helper: carry limit (upgrades go on until the one bought at 6), the pile it waits
/// for at a slot, walking (units/s, units/s², degrees/s, arrival distance) and reach.
inline constexpr int kHelperCarryLimit = 4;
inline constexpr int kHelperMinimumCarry = 2;
inline constexpr float kHelperSpeed = 2.5f;
inline constexpr float kHelperAcceleration = 10;
inline constexpr float kHelperAngularSpeed = 540;
inline constexpr float kHelperStoppingDistance = 0.1f;
inline constexpr float kHelperRadius = 0.35f;
/// The trigger body: reaches the goods of a slot and its neighbours on the same row.
inline constexpr float kHelperReach = 0.7f;
inline constexpr float kHelperHeight = 1.8f;
/// The pile's foot, in front of the chest.
inline constexpr Vec3 kHelperCollectPoint{0, 1.0f, 0.5f};
inline constexpr Color kHelperShirt = Color::rgb(40, 170, 160);
inline constexpr Color kHelperTrousers = Color::rgb(50, 56, 72);
inline constexpr Color kHelperCap = Color::rgb(250, 200, 60);
inline constexpr Color kStationPadColor = Color::rgb(120, 190, 250);
inline constexpr Color kHelperBurstColor = Color::rgb(120, 230, 210);
inline constexpr Vec2 kStaffWindowSize{440, 300};

// --- Screens: start and game panels, video, tutorial, skins -----------------------------------
inline constexpr Color kUiCard = Color::rgb(250, 246, 238);
inline constexpr Color kUiDim = Color::rgb(20, 24, 40, 0.72f);
inline constexpr Color kUiGreen = Color::rgb(90, 190, 100);
inline constexpr Color kUiBlue = Color::rgb(80, 150, 230);
inline constexpr Color kUiOrange = Color::rgb(240, 160, 60);
inline constexpr Color kUiGrey = Color::rgb(150, 154, 170);
inline constexpr Color kUiTag = Color::rgb(30, 34, 56, 0.65f);
/// Tutorial prompts in order; prompt 4 (the joystick hint) shows alone until the avatar walks.
inline constexpr std::array<const char*, 5> kTutorialPrompts{
    "Walk to the shoe table and pick up shoes", "Put the shoes on the shoe shelf",
    "Stand at the desk to serve customers", "Collect the money", "Drag anywhere to walk"};
/// Floor markers, in order: the shoe table, the shoe shelf's aisle, the cashier spot and the
/// desk's money stack (centre, ring diameter).
struct MarkerLayout {
  const char* tag;
  Vec3 position;
  float size;
};
inline constexpr std::array<MarkerLayout, 4> kTutorialMarkers{{
    {"Shoes", {-13, 0, 8}, 2.2f},
    {"Shoes put", {-12, 0, -4.6f}, 1.6f},
    {"Taible", {17, 0, -7}, 1.4f},
    {"Money", {16.8f, 0, -3.9f}, 2.0f},
}};
inline constexpr Color kMarkerColor = Color::rgb(255, 220, 70, 0.75f);
/// The kind the tutorial has the player fetch, stock and sell.
inline constexpr const char* kTutorialKind = "Shoe";
/// Where a prompt stands (anchor on the screen, offset in canvas pixels): the steps' own
/// place first, then where they go when a world label is under them; the walking hint's own.
struct PromptPlace {
  Vec2 anchor;
  Vec2 position;
};
inline constexpr std::array<PromptPlace, 6> kPromptPlaces{{{{0.5f, 1}, {0, -190}}, {{0.5f, 1}, {0, -270}},
    {{0.5f, 0}, {0, 150}}, {{0.5f, 0}, {0, 240}}, {{0.5f, 1}, {0, -350}}, {{0.5f, 0}, {0, 60}}}};
inline constexpr PromptPlace kWalkHintPlace{{0.5f, 0}, {0, 150}};
/// Skins: the avatar's shirt per skin and its price (skin 0 is free and owned from the start).
struct SkinLayout {
  const char* name;
  Color shirt;
  int price;
};
inline constexpr std::array<SkinLayout, 6> kSkins{{
    {"Classic", Color::rgb(255, 140, 60), 0},
    {"Ocean", Color::rgb(60, 140, 230), 300},
    {"Mint", Color::rgb(70, 200, 150), 600},
    {"Berry", Color::rgb(200, 60, 120), 1000},
    {"Royal", Color::rgb(130, 80, 210), 1500},
    {"Gold", Color::rgb(240, 190, 40), 2500},
}};
/// Seconds the "not enough coins" toast stays.
inline constexpr float kToastSeconds = 1.6f;
/// The skin panel plays through the puzzle's sound manager; the no-network notice too.
inline constexpr std::array<const char*, 3> kPanelClips{"Click", "Buy", "WifiError"};

// --- Customers -------------------------------------------------------------------------------
inline constexpr Vec3 kCustomerSpawn{-6, 0, -18};
inline constexpr Vec3 kExitVolume{7, 1, -18.5f};
inline constexpr Vec3 kExitVolumeSize{3, 2, 3};
inline constexpr Vec3 kExitPoint{7, 0, -19};
/// Walking: units/s, units/s², degrees/s, and how near the goal counts as there.
inline constexpr float kCustomerSpeed = 3.2f;
inline constexpr float kCustomerAcceleration = 10;
inline constexpr float kCustomerAngularSpeed = 540;
inline constexpr float kCustomerStoppingDistance = 0.1f;
/// Room kept to other walkers (the walkable mesh itself is built for a radius of 0.5).
inline constexpr float kCustomerRadius = 0.35f;
/// Half the width of the body's trigger box.
inline constexpr float kCustomerBodyRadius = 0.3f;
inline constexpr float kCustomerHeight = 1.75f;
/// The hand point, in front of the chest: a taken good and the package box sit here.
inline constexpr Vec3 kCustomerHand{0, 1.0f, 0.45f};

enum class Hair { Short, Cap, Bun, Long, Bald };
struct CustomerLook {
  Color shirt, trousers, skin, hair;
  Hair style;
  float height;  ///< scale of the whole figure
};
/// One template per look: "Customers/Customer 0" onward.
inline constexpr std::array<CustomerLook, 6> kCustomerLooks{{
    {Color::rgb(220, 70, 70), Color::rgb(50, 60, 90), Color::rgb(247, 210, 178), Color::rgb(70, 45, 30), Hair::Short, 1.0f},
    {Color::rgb(90, 170, 230), Color::rgb(230, 226, 210), Color::rgb(198, 140, 100), Color::rgb(25, 25, 30), Hair::Bun, 0.95f},
    {Color::rgb(250, 200, 60), Color::rgb(80, 80, 86), Color::rgb(140, 96, 66), Color::rgb(20, 20, 24), Hair::Cap, 1.04f},
    {Color::rgb(150, 90, 200), Color::rgb(40, 40, 48), Color::rgb(250, 222, 196), Color::rgb(230, 190, 90), Hair::Long, 0.97f},
    {Color::rgb(80, 180, 120), Color::rgb(120, 84, 60), Color::rgb(222, 176, 140), Color::rgb(120, 120, 126), Hair::Bald, 1.02f},
    {Color::rgb(255, 140, 180), Color::rgb(70, 110, 160), Color::rgb(176, 120, 84), Color::rgb(110, 50, 30), Hair::Long, 0.92f},
}};

/// The package box on the counter, its closed lid and the till's sound.
inline constexpr Vec3 kPackageBoxSize{0.55f, 0.4f, 0.45f};
inline constexpr Color kPackageBoxColor = Color::rgb(196, 150, 96);
inline constexpr const char* kTillClip = "Till";

/// The garbage a fitting leaves: a crumpled shoe box.
inline constexpr Vec3 kGarbageSize{0.45f, 0.2f, 0.35f};
inline constexpr Color kGarbageColor = Color::rgb(150, 130, 110);

// --- Avatar ----------------------------------------------------------------------------------
/// Just inside the entrance.
inline constexpr Vec3 kAvatarStart{0, 0, -12.5f};
/// World units per second: the production row is about 4 s from the entrance.
inline constexpr float kAvatarSpeed = 6;
inline constexpr float kAvatarGravity = 9.81f;
inline constexpr float kAvatarRadius = 0.45f;
inline constexpr float kAvatarHeight = 1.8f;
inline constexpr int kAvatarCarryLimit = 4;
inline constexpr int kCarryUpgradePrice = 300;
/// The pile's foot (local to the avatar): in front of the chest.
inline constexpr Vec3 kCollectPoint{0, 1.05f, 0.6f};
inline constexpr Color kAvatarColor = Color::rgb(255, 140, 60);
inline constexpr Color kAvatarTrousers = Color::rgb(60, 72, 110);
inline constexpr Color kSkinColor = Color::rgb(250, 214, 180);
inline constexpr Color kHairColor = Color::rgb(90, 58, 40);

// --- Camera ----------------------------------------------------------------------------------
// A phone held upright, the genre's high three-quarter view: the avatar in the lower middle,
// about sixteen units of floor across at its feet, so the shelf, the table and the desk a few
// steps away are in the picture; walls between the camera and the avatar fade.
inline constexpr float kCameraDistance = 19;
inline constexpr float kCameraHeight = 27;
inline constexpr float kCameraSmoothness = 0.15f;
inline constexpr Vec3 kCameraEuler{49, 0, 0};
inline constexpr float kCameraFov = 45;
/// Opacity of a wall in the line of sight, and the seconds its fade takes.
inline constexpr float kWallFadedAlpha = 0.2f;
inline constexpr float kWallFadeSeconds = 0.2f;
inline constexpr Vec3 kLightEuler{55, -35, 0};

// --- Joystick --------------------------------------------------------------------------------
/// Base and knob diameters, canvas pixels; the knob travels up to range x the base width.
inline constexpr float kJoystickBase = 170;
inline constexpr float kJoystickKnob = 76;
inline constexpr float kJoystickRange = 0.5f;

// --- Sounds ----------------------------------------------------------------------------------
inline constexpr std::array<const char*, 7> kEffectClips{"Click", "BuyPoint", "Unlock", "Upgrade",
                                                         "ItemCollect", "ItemPlace", "MoneyCollect"};
inline constexpr const char* kMusicClip = "Store_Music";

}  // namespace velto::scenes::store
