// The customers' side of the floor: where customers come in and leave, the billing desk with
// its queue line and money stack, and the dressing rooms with theirs.
#include <cmath>

#include "engine/navigation.h"
#include "engine/physics.h"
#include "game/shell/GameFacts.h"
#include "game/staff/BillingDesk.h"
#include "game/staff/DressingRoom.h"
#include "game/store/MoneyStackManager.h"
#include "scenes/store_game.h"
#include "scenes/store_values.h"

namespace velto::scenes::store {

namespace {

void buildSpawner(Engine& e, StoreScene& s) {
  GameObject* spawner = e.create("CustomerSpawner");
  spawner->setPosition(kCustomerSpawn);
  GameObject* exitVolume = e.create("Exit", spawner);
  exitVolume->tag = game::tags::Exit;
  exitVolume->setPosition(kExitVolume);
  volume(exitVolume, kExitVolumeSize);
  GameObject* exitPoint = e.create("ExitPoint", spawner);
  exitPoint->setPosition(kExitPoint);
  s.customerSpawner = spawner;

  GameObject* note = e.createTemplate("MoneyNote");
  auto* mr = note->add<MeshRenderer>();
  mr->mesh = MeshKind::Box;
  mr->size = kNoteSize;
  mr->setSharedMaterial(makeMaterial(kNoteColor));
  s.moneyNoteTemplate = note;
}

void buildDesk(Engine& e, StoreScene& s) {
  GameObject* desk = e.create("BillingDesk");
  desk->setPosition(kDeskPosition);
  volume(desk, kDeskVolumeSize, kDeskVolumeCenter - kDeskPosition);
  box(e, "Counter", desk, {0, kCounterSize.y * 0.5f, 0}, kCounterSize, kCounterColor);
  box(e, "Till", desk, {0.1f, kCounterSize.y + 0.15f, 1.2f}, {0.5f, 0.3f, 0.5f}, Color::rgb(60, 60, 70), false);
  GameObject* cashier = e.create("CashierSpot", desk);
  cashier->setPosition(kCashierSpot);
  GameObject* boxPos = e.create("PackageBoxPos", desk);
  boxPos->setPosition(kPackageBoxPos);
  auto* bd = desk->add<game::BillingDesk>();
  bd->packageBoxPos = boxPos;
  s.billingDesk = bd;

  GameObject* queue = e.create("QueueLine", desk);
  for (size_t i = 0; i < kQueueSlots.size(); ++i) {
    GameObject* slot = e.create("Slot " + std::to_string(i), queue);
    slot->setPosition(kQueueSlots[i]);
    // Slot 0 faces the counter; every other slot faces the one ahead of it.
    Vec3 ahead = i == 0 ? Vec3{kDeskPosition.x, 0, kQueueSlots[0].z} : kQueueSlots[i - 1];
    Vec3 d = ahead - kQueueSlots[i];
    slot->setEulerAngles({0, std::atan2(d.x, d.z) * kRad2Deg, 0});
    s.queueSlots.push_back(slot);
  }
  s.deskMoney = moneyStack(e, "MoneyStack", desk, kDeskMoneyPosition);
  bd->moneyStackManager = s.deskMoney;
}

void buildDressingRooms(Engine& e, StoreScene& s) {
  for (const DressingRoomSpec& spec : kDressingRooms) {
    GameObject* room = e.create(spec.name);
    room->setPosition(spec.position);
    const Vec3 c = kCubicleSize;
    volume(room, {c.x - 0.4f, 2, c.z - 0.6f}, {0, 1, 0});
    box(e, "Wall L", room, {-c.x * 0.5f + 0.1f, c.y * 0.5f, 0}, {0.2f, c.y, c.z}, kWallColor);
    box(e, "Wall R", room, {c.x * 0.5f - 0.1f, c.y * 0.5f, 0}, {0.2f, c.y, c.z}, kWallColor);
    GameObject* point = e.create("CustomerPoint", room);
    point->setLocalPosition({0, 0, -c.z * 0.25f});
    GameObject* curtain = e.create("Curtain", room);
    curtain->setLocalPosition({0, 0, c.z * 0.5f - 0.1f});
    auto* anim = curtain->add<Animator>();
    anim->states = {"CurtainOpen", "CurtainClose"};
    anim->state = "CurtainOpen";
    box(e, "Cloth", curtain, {0, c.y * 0.55f, 0}, {c.x - 0.4f, c.y * 0.7f, 0.05f}, kCurtainColor, false);
    GameObject* sign = box(e, "CleaningSign", room, {0, c.y + 0.5f, c.z * 0.5f}, {0.7f, 0.7f, 0.05f},
                           Color::rgb(250, 210, 40), false);
    sign->setActive(false);
    // Keeps the avatar out until there is garbage to collect; customers pass (no obstacle).
    GameObject* boundary = e.create("PlayerBoundry", room);
    boundary->setLocalPosition({0, 1, c.z * 0.5f + 0.2f});
    boundary->add<Collider>(ColliderDef{.size = {c.x - 0.4f, 2, 0.2f}});
    auto* dr = room->add<game::DressingRoom>();
    dr->customerPoint = point;
    dr->cleaningSign = sign;
    dr->playerBoundry = boundary;
    dr->moneyStackManager = moneyStack(e, "MoneyStack", room, spec.position + kRoomMoneyOffset);
    s.dressingRooms.push_back(dr);
    s.all.push_back(room);
    if (!spec.open) room->setActive(false);
  }
}

}  // namespace

void buildCustomerSide(Engine& e, StoreScene& s) {
  buildSpawner(e, s);
  buildDesk(e, s);
  buildDressingRooms(e, s);
}

}  // namespace velto::scenes::store
