// The customers' side of the floor: where customers come in and leave, the billing desk with
// its queue line and money stack, and the dressing rooms with theirs.
#include <cmath>

#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/navigation.h"
#include "engine/physics.h"
#include "engine/rendering.h"
#include "game/shell/GameFacts.h"
#include "game/staff/BillingDesk.h"
#include "game/staff/Customer.h"
#include "game/staff/CustomerPoints.h"
#include "game/staff/CustomerSpawner.h"
#include "game/staff/DressingRoom.h"
#include "game/goods/Shelf.h"
#include "game/goods/Item.h"
#include "game/goods/MoneyStack.h"
#include "game/store/StayOnFloor.h"
#include "scenes/store_game.h"
#include "scenes/store_looks.h"
#include "scenes/store_values.h"

namespace velto::scenes::store {

namespace {

/// One customer template: a figure of its look with its agent, animator and trigger body.
GameObject* customerTemplate(Engine& e, int index, const CustomerLook& look, GameObject* note) {
  GameObject* t = e.createTemplate("Customer " + std::to_string(index));
  t->tag = game::tags::Customer;
  t->setLayer(game::layers::Customers);
  // A multiplier, not a length: it scales the heights of body, legs, torso and arms, while widths
  // and the head's size stay the same for each look.
  const float h = look.height;
  // A box body: the cheapest shape to test against the store's box volumes, and a crowd
  // brushes hundreds of them every step.
  auto* body = t->add<Collider>();
  // The size is a full extent, so the radius is doubled. Centring the box at half its height puts
  // its bottom at the figure's feet.
  body->size = {kCustomerBodyRadius * 2, kCustomerHeight * h, kCustomerBodyRadius * 2};
  body->center = {0, kCustomerHeight * h * 0.5f, 0};
  // As a trigger the body reports overlaps without pushing anything; walking is left to the
  // NavAgent, which has a radius of its own.
  body->isTrigger = true;
  auto* agent = t->add<NavAgent>();
  agent->speed = kCustomerSpeed;
  agent->acceleration = kCustomerAcceleration;
  agent->angularSpeed = kCustomerAngularSpeed;
  agent->stoppingDistance = kCustomerStoppingDistance;
  agent->radius = kCustomerRadius;
  agent->height = kCustomerHeight * h;
  auto* anim = t->add<Animator>();
  anim->states = {"Idle", "Run"};

  // With h = 1 the hip is at 0.8 and the shoulder at 1.36. The torso is then 0.70 high around y =
  // 1.12, from 0.77 to 1.47, so it overlaps the tops of the legs and arms and no gap shows at the
  // joints.
  const float hip = 0.8f * h, shoulder = 1.36f * h;
  // The leg's length equals the hip's height, so a leg hung from the hip ends at the floor for
  // every height.
  limb(e, "LegL", t, {-0.13f, hip, 0}, {0.2f, hip, 0.22f}, look.trousers);
  limb(e, "LegR", t, {0.13f, hip, 0}, {0.2f, hip, 0.22f}, look.trousers);
  part(e, "Torso", t, MeshKind::Box, {0, (hip + shoulder) * 0.5f + 0.04f, 0}, {0.54f, shoulder - hip + 0.14f, 0.32f},
       look.shirt);
  const float arm = 0.58f * h;
  GameObject* armL = limb(e, "ArmL", t, {-0.35f, shoulder, 0}, {0.14f, arm, 0.16f}, look.shirt);
  GameObject* armR = limb(e, "ArmR", t, {0.35f, shoulder, 0}, {0.14f, arm, 0.16f}, look.shirt);
  // The palm is a child of the arm and so moves with it. Its centre lies 0.06 past the arm's end
  // and it is 0.13 high, so the two just overlap.
  for (GameObject* a : {armL, armR}) part(e, "Palm", a, MeshKind::Box, {0, -arm - 0.06f, 0}, {0.13f, 0.13f, 0.13f}, look.skin);
  // The head's centre is 0.26 above the shoulder and its half height 0.21, so its lower end dips
  // into the torso. Hair and face are children of the head with fixed offsets, which fit because
  // the head is not scaled.
  GameObject* head = part(e, "Head", t, MeshKind::Sphere, {0, shoulder + 0.26f, 0}, {0.4f, 0.42f, 0.4f}, look.skin);
  switch (look.style) {
    case Hair::Short: part(e, "Hair", head, MeshKind::Sphere, {0, 0.07f, -0.03f}, {0.42f, 0.32f, 0.42f}, look.hair); break;
    case Hair::Cap:
      part(e, "Cap", head, MeshKind::Cylinder, {0, 0.16f, 0}, {0.43f, 0.14f, 0.43f}, look.hair);
      part(e, "Brim", head, MeshKind::Box, {0, 0.12f, 0.24f}, {0.34f, 0.03f, 0.2f}, look.hair);
      break;
    case Hair::Bun:
      part(e, "Hair", head, MeshKind::Sphere, {0, 0.06f, -0.03f}, {0.43f, 0.34f, 0.43f}, look.hair);
      part(e, "Bun", head, MeshKind::Sphere, {0, 0.24f, -0.12f}, {0.2f, 0.2f, 0.2f}, look.hair);
      break;
    case Hair::Long:
      part(e, "Hair", head, MeshKind::Sphere, {0, 0.06f, -0.04f}, {0.44f, 0.34f, 0.44f}, look.hair);
      part(e, "Tail", head, MeshKind::Box, {0, -0.2f, -0.18f}, {0.38f, 0.46f, 0.1f}, look.hair);
      break;
    // Adds nothing to the head. A new style without a case here would look the same.
    case Hair::Bald: break;
  }
  // The face is on the +z side, which makes +z the figure's forward direction; the yaw of the
  // queue slots counts on the same convention.
  part(e, "Nose", head, MeshKind::Box, {0, -0.02f, 0.2f}, {0.06f, 0.08f, 0.06f}, look.skin);
  part(e, "EyeL", head, MeshKind::Box, {-0.08f, 0.04f, 0.18f}, {0.05f, 0.06f, 0.03f}, Color::rgb(30, 30, 36));
  part(e, "EyeR", head, MeshKind::Box, {0.08f, 0.04f, 0.18f}, {0.05f, 0.06f, 0.03f}, Color::rgb(30, 30, 36));
  // A child of the figure's root, not of an arm, so the carrying point does not swing with the
  // arms. Only its height follows the look.
  GameObject* hand = e.create("Hand", t);
  hand->setLocalPosition({kCustomerHand.x, kCustomerHand.y * h, kCustomerHand.z});
  t->add<PersonPose>();

  auto* c = t->add<game::Customer>();
  c->handPos = hand;
  c->moneyPrefab = note;
  c->anim = anim;
  t->add<game::StayOnFloor>();
  // The templates are published under numbered keys, "Customers/Customer 0" upwards, and the
  // spawner is given no list of them. Changing the prefix or the numbering affects whoever loads
  // them by key.
  e.addResource("Customers/Customer " + std::to_string(index), t);
  return t;
}

// Builds the entrance and exit, the money note and the customer templates. The shelves must
// already be in `s.shelves`, since their standing spots are completed at the end.
void buildSpawner(Engine& e, StoreScene& s) {
  GameObject* spawner = e.create("CustomerSpawner");
  spawner->setPosition(kCustomerSpawn);
  // setPosition takes world coordinates, so the exit's place does not depend on the spawner it is
  // parented to.
  GameObject* exitVolume = e.create("Exit", spawner);
  exitVolume->tag = game::tags::Exit;
  exitVolume->setPosition(kExitVolume);
  volume(exitVolume, kExitVolumeSize);
  GameObject* exitPoint = e.create("ExitPoint", spawner);
  exitPoint->setPosition(kExitPoint);
  s.customerSpawner = spawner;

  // The note comes before the customers because every customer template stores a pointer to it.
  GameObject* note = e.createTemplate("MoneyNote");
  auto* mr = note->add<MeshRenderer>();
  mr->mesh = MeshKind::Box;
  mr->size = kNoteSize;
  mr->setSharedMaterial(makeMaterial(kNoteColor));
  s.moneyNoteTemplate = note;

  for (size_t i = 0; i < kCustomerLooks.size(); ++i) customerTemplate(e, static_cast<int>(i), kCustomerLooks[i], note);
  spawner->add<game::CustomerSpawner>()->exitTransform = exitPoint;

  // The shelves' standing spots (built with the floor) become reservable.
  for (game::Shelf* shelf : s.shelves)
    for (auto& child : shelf->gameObject().children())
      if (child->tag == game::tags::CustomerPoint) child->add<game::CustomerPoints>();
}

// Builds the desk, its package box, queue and money stack. `s.goodsTemplates` must be filled
// beforehand, because each good is given its link to the desk here.
void buildDesk(Engine& e, StoreScene& s) {
  GameObject* desk = e.create("BillingDesk");
  desk->setPosition(kDeskPosition);
  // The volume's centre is given in world coordinates but needed relative to the desk, hence the
  // subtraction.
  volume(desk, kDeskVolumeSize, kDeskVolumeCenter - kDeskPosition);
  box(e, "Counter", desk, {0, kCounterSize.y * 0.5f, 0}, kCounterSize, kCounterColor);
  // The till is 0.3 high, so adding 0.15 to the counter's height rests it on top.
  box(e, "Till", desk, {0.1f, kCounterSize.y + 0.15f, 1.2f}, {0.5f, 0.3f, 0.5f}, Color::rgb(60, 60, 70), false);
  GameObject* cashier = e.create("CashierSpot", desk);
  cashier->setPosition(kCashierSpot);
  GameObject* boxPos = e.create("PackageBoxPos", desk);
  boxPos->setPosition(kPackageBoxPos);
  auto* bd = desk->add<game::BillingDesk>();
  bd->packageBoxPos = boxPos;
  desk->add<AudioSource>()->clip = {kTillClip};
  s.billingDesk = bd;
  // Every good that reaches the desk's box tells the desk.
  for (game::Item* t : s.goodsTemplates) t->_BillingDesk = &bd->gameObject();

  // The package box: open on the counter until "StartProduction" packs it.
  GameObject* pack = e.createTemplate("PackageBox");
  part(e, "Look", pack, MeshKind::Box, {0, kPackageBoxSize.y * 0.5f, 0}, kPackageBoxSize, kPackageBoxColor);
  // The lid is 0.04 wider and deeper than the box, an overhang of 0.02 on each side, and its
  // centre is 0.02 above the rim so that its underside sinks in slightly.
  GameObject* lid = part(e, "Lid", pack, MeshKind::Box, {0, kPackageBoxSize.y + 0.02f, 0},
                         {kPackageBoxSize.x + 0.04f, 0.05f, kPackageBoxSize.z + 0.04f}, Color::rgb(170, 124, 74));
  part(e, "Tape", lid, MeshKind::Box, {0, 0.03f, 0}, {0.1f, 0.01f, kPackageBoxSize.z + 0.05f}, Color::rgb(230, 60, 60));
  // Hides the tape too, as it is a child of the lid.
  lid->setActive(false);
  auto* packAnim = pack->add<Animator>();
  packAnim->states = {"Open", "Packed"};
  packAnim->state = "Open";
  // The only transition, so nothing here leads a packed box back to "Open".
  packAnim->transitions = {{"Open", "StartProduction", "Packed"}};
  pack->add<BoxPose>();
  bd->packageBoxPrefab = pack;

  GameObject* queue = e.create("QueueLine", desk);
  for (size_t i = 0; i < kQueueSlots.size(); ++i) {
    GameObject* slot = e.create("Slot " + std::to_string(i), queue);
    slot->setPosition(kQueueSlots[i]);
    // Slot 0 faces the counter; every other slot faces the one ahead of it.
    Vec3 ahead = i == 0 ? Vec3{kDeskPosition.x, 0, kQueueSlots[0].z} : kQueueSlots[i - 1];
    // Points from this slot to its target. Slot 0's target shares the slot's own z, so its
    // direction runs purely along x and it turns squarely to the counter.
    Vec3 d = ahead - kQueueSlots[i];
    // The arguments are x then z because a yaw of 0 faces +z: a target towards +x gives atan2(1,
    // 0) = 90 degrees, one towards -z gives 180.
    slot->setEulerAngles({0, std::atan2(d.x, d.z) * kRad2Deg, 0});
    s.queueSlots.push_back(slot);
    // Both lists are filled in the same order, with the front of the queue at index 0.
    bd->billingQue.push_back(slot);
  }
  s.deskMoney = moneyStack(e, "MoneyStack", desk, kDeskMoneyPosition);
  bd->moneyStack = s.deskMoney;
}

// Builds one garbage template shared by all dressing rooms, then each room from its layout: walls,
// volume, standing point, curtain, sign, barrier and money stack.
void buildDressingRooms(Engine& e, StoreScene& s) {
  // The garbage a fitting leaves: goods the avatar picks up and takes to the trash bin.
  GameObject* garbage = e.createTemplate("ShoeGarbage");
  auto* gc = garbage->add<Collider>();
  gc->isTrigger = true;
  gc->size = kGoodsTrigger;
  gc->center = {0, kGoodsTrigger.y * 0.5f, 0};
  GameObject* crumpled = part(e, "Look", garbage, MeshKind::Box, {0, kGarbageSize.y * 0.5f, 0}, kGarbageSize, kGarbageColor);
  crumpled->setLocalEulerAngles({8, 25, -6});
  part(e, "Paper", garbage, MeshKind::Sphere, {0.12f, kGarbageSize.y + 0.04f, 0}, {0.18f, 0.14f, 0.16f},
       Color::rgb(245, 245, 240));
  auto* gi = garbage->add<game::Item>();
  gi->itemName = "Garbage";
  // This flag, not the item's name, sets garbage apart from goods for sale in the item's data.
  gi->isGarbageItem = true;
  gi->speed = kGoodsJumpTime;
  gi->jumpPower = kGoodsJumpPower;

  for (const DressingRoomLayout& layout : kDressingRooms) {
    GameObject* room = e.create(layout.name);
    room->setPosition(layout.position);
    const Vec3 c = kCubicleSize;
    // The walls are 0.2 thick and lie within the cubicle's width, so c.x - 0.4 is exactly the
    // clear space between them. In depth the volume stops 0.3 short of each end.
    const Vec3 inside{c.x - 0.4f, 2, c.z - 0.6f};
    volume(room, inside, {0, 1, 0});
    box(e, "Wall L", room, {-c.x * 0.5f + 0.1f, c.y * 0.5f, 0}, {0.2f, c.y, c.z}, kWallColor);
    box(e, "Wall R", room, {c.x * 0.5f - 0.1f, c.y * 0.5f, 0}, {0.2f, c.y, c.z}, kWallColor);
    GameObject* point = e.create("CustomerPoint", room);
    // A quarter of the depth behind the centre, away from the curtain at the +z end.
    point->setLocalPosition({0, 0, -c.z * 0.25f});
    GameObject* curtain = e.create("Curtain", room);
    curtain->setLocalPosition({0, 0, c.z * 0.5f - 0.1f});
    auto* anim = curtain->add<Animator>();
    anim->states = {"CurtainOpen", "CurtainClose"};
    anim->state = "CurtainOpen";
    curtain->add<CurtainPose>();
    // Centred at 0.55 of the height and 0.7 of it tall, the cloth hangs from 0.9 down to 0.2 of
    // the cubicle's height.
    box(e, "Cloth", curtain, {0, c.y * 0.55f, 0}, {c.x - 0.4f, c.y * 0.7f, 0.05f}, kCurtainColor, false);
    GameObject* sign = box(e, "CleaningSign", room, {0, c.y + 0.5f, c.z * 0.5f}, {0.7f, 0.7f, 0.05f},
                           Color::rgb(250, 210, 40), false);
    sign->setActive(false);
    // Keeps the avatar out until there is garbage to collect; customers pass (no obstacle).
    // Its outer face is flush with the room's volume: shown, it holds the avatar clear of the
    // volume; shown again as the avatar steps out, it stands behind the avatar, never on it.
    GameObject* boundary = e.create("PlayerBoundry", room);
    // Taking off half the thickness fixes the outer face at inside.z / 2 + 0.05, so a thicker
    // barrier grows into the room and not out of it.
    boundary->setLocalPosition({0, 1, inside.z * 0.5f + 0.05f - kBoundaryThickness * 0.5f});
    // Unlike the volumes and bodies, this collider is not made a trigger, so it blocks.
    boundary->add<Collider>(ColliderDef{.size = {c.x - 0.4f, 2, kBoundaryThickness}});
    auto* dr = room->add<game::DressingRoom>();
    dr->customerPoint = point;
    dr->cleaningSign = sign;
    dr->playerBoundry = boundary;
    dr->curtainAnim = anim;
    dr->shoeGarbagePrefab = garbage;
    dr->moneyStack = moneyStack(e, "MoneyStack", room, layout.position + kRoomMoneyOffset);
    s.dressingRooms.push_back(dr);
    s.all.push_back(room);
    // Comes last, once the room is complete and listed. `s.dressingRooms` and `s.all` therefore
    // hold closed rooms as well, and code that walks them must expect inactive ones.
    if (!layout.open) room->setActive(false);
  }
}

}  // namespace

// Run this after the builders that fill `s.shelves` and `s.goodsTemplates`; with empty lists the
// loops over them would silently do nothing, leaving spots that cannot be reserved and goods
// without a desk.
void buildCustomerSide(Engine& e, StoreScene& s) {
  // Nothing a customer does reacts to another customer: a crowd makes no contacts of its own.
  e.physics().setLayersTouch(game::layers::Customers, game::layers::Customers, false);
  buildSpawner(e, s);
  buildDesk(e, s);
  buildDressingRooms(e, s);
}

}  // namespace velto::scenes::store
