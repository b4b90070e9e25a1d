// The player side: camera and light, the avatar with its carry stack, the interface with the
// coin balance and the floating joystick, and the store's sound manager.
#include "engine/physics.h"
#include "game/shell/AudioManager.h"
#include "game/shell/GameFacts.h"
#include "game/store/CameraFollow.h"
#include "game/store/CoinsManager.h"
#include "game/store/Joystick.h"
#include "game/store/Player.h"
#include "game/store/PlayerController.h"
#include "game/store/PlayerManager.h"
#include "scenes/store_game.h"
#include "scenes/store_looks.h"
#include "scenes/store_values.h"
#include "scenes/ui_kit.h"

namespace velto::scenes::store {

namespace {

void buildCamera(Engine& e, StoreScene& s) {
  GameObject* cam = e.create("Main Camera");
  cam->setPosition(kAvatarStart + Vec3{0, kCameraHeight, -kCameraDistance});
  cam->setEulerAngles(kCameraEuler);
  cam->add<Camera>()->fieldOfView = kCameraFov;
  auto* follow = cam->add<game::CameraFollow>();
  follow->distance = kCameraDistance;
  follow->height = kCameraHeight;
  follow->smoothness = kCameraSmoothness;
  s.camera = cam;
  s.cameraFollow = follow;
  GameObject* light = e.create("Directional Light");
  light->setEulerAngles(kLightEuler);
  light->add<Light>();
}

void buildAvatar(Engine& e, StoreScene& s) {
  GameObject* a = e.create("Player");
  a->tag = game::tags::Player;
  a->setPosition(kAvatarStart);
  auto* cc = a->add<CharacterController>();
  cc->radius = kAvatarRadius;
  cc->height = kAvatarHeight;
  cc->center = {0, kAvatarHeight * 0.5f, 0};
  auto* anim = a->add<Animator>();
  anim->states = {"Idle", "Run"};

  GameObject* body = e.create("Body", a);
  body->setLocalPosition({0, 0.98f, 0});
  auto* bm = body->add<MeshRenderer>();
  bm->mesh = MeshKind::Capsule;
  bm->size = {0.78f, 0.95f, 0.7f};
  bm->setSharedMaterial(makeMaterial(kAvatarColor));
  // Legs and arms hang from hip and shoulder pivots that the pose swings.
  auto limb = [&](const char* name, Vec3 pivot, Vec3 size, Color c) {
    GameObject* p = e.create(name, a);
    p->setLocalPosition(pivot);
    GameObject* look = e.create("Look", p);
    look->setLocalPosition({0, -size.y * 0.5f, 0});
    auto* mr = look->add<MeshRenderer>();
    mr->mesh = MeshKind::Box;
    mr->size = size;
    mr->setSharedMaterial(makeMaterial(c));
  };
  limb("LegL", {-0.16f, 0.58f, 0}, {0.22f, 0.58f, 0.26f}, kAvatarTrousers);
  limb("LegR", {0.16f, 0.58f, 0}, {0.22f, 0.58f, 0.26f}, kAvatarTrousers);
  limb("ArmL", {-0.46f, 1.3f, 0}, {0.16f, 0.58f, 0.18f}, kAvatarColor);
  limb("ArmR", {0.46f, 1.3f, 0}, {0.16f, 0.58f, 0.18f}, kAvatarColor);
  a->add<PersonPose>();
  GameObject* head = e.create("Head", a);
  head->setLocalPosition({0, 1.62f, 0});
  auto* hm = head->add<MeshRenderer>();
  hm->mesh = MeshKind::Sphere;
  hm->size = {0.55f, 0.55f, 0.55f};
  hm->setSharedMaterial(makeMaterial(kSkinColor));
  GameObject* hair = e.create("Hair", head);
  hair->setLocalPosition({0, 0.1f, -0.04f});
  auto* hr = hair->add<MeshRenderer>();
  hr->mesh = MeshKind::Sphere;
  hr->size = {0.6f, 0.42f, 0.6f};
  hr->setSharedMaterial(makeMaterial(kHairColor));
  // Eyes show which way the avatar faces.
  for (float x : {-0.1f, 0.1f}) {
    GameObject* eye = e.create("Eye", head);
    eye->setLocalPosition({x, 0.02f, 0.25f});
    auto* em = eye->add<MeshRenderer>();
    em->mesh = MeshKind::Sphere;
    em->size = {0.08f, 0.1f, 0.06f};
    em->castShadow = false;
    em->setSharedMaterial(makeMaterial(Color::rgb(40, 36, 50)));
  }

  GameObject* collect = e.create("ItemCollectPos", a);
  collect->setLocalPosition(kCollectPoint);

  auto* pm = a->add<game::PlayerManager>();
  pm->maxItemPlayerCarry = kAvatarCarryLimit;
  pm->itemCollectPos = collect;
  pm->anim = anim;
  auto* pc = a->add<game::PlayerController>();
  pc->controller = cc;
  pc->anim = anim;
  pc->speed = kAvatarSpeed;
  pc->gravity = kAvatarGravity;
  auto* player = a->add<game::Player>();
  player->_PlayerManager = pm;
  player->playerCapacityBuyAmount = kCarryUpgradePrice;

  s.avatar = a;
  s.playerController = pc;
  s.playerManager = pm;
  s.player = player;
}

void buildInterface(Engine& e, StoreScene& s) {
  GameObject* canvas = e.create("Canvas");
  canvas->add<Canvas>();
  s.canvas = canvas;

  // The balance, top left.
  GameObject* coins = ui::rect(e, "Coins", canvas, {0, 1}, {110, -50}, {180, 56});
  ui::image(coins, Color::rgb(30, 34, 56, 0.65f), "pill");
  ui::image(ui::rect(e, "CoinIcon", coins, {0, 0.5f}, {28, 0}, {40, 40}), Color::white(), "icon/coin");
  Text* label = ui::label(e, "Text", coins, {0.5f, 0.5f}, {18, 0}, {120, 50}, "$0", 30, Color::white());
  GameObject* coinsObj = e.create("CoinsManager");
  auto* cm = coinsObj->add<game::CoinsManager>();
  cm->collectedMoneyText = label;
  s.coins = cm;

  // The floating joystick: the whole screen is its touch area.
  GameObject* area = ui::stretch(e, "Joystick", canvas);
  GameObject* base = ui::rect(e, "Base", area, {0, 0}, {270, 220}, {kJoystickBase, kJoystickBase});
  ui::image(base, Color::rgb(255, 255, 255, 0.35f), "circle");
  GameObject* knob = ui::rect(e, "Knob", area, {0, 0}, {270, 220}, {kJoystickKnob, kJoystickKnob});
  ui::image(knob, Color::rgb(255, 255, 255, 0.85f), "knob");
  auto* js = area->add<game::Joystick>();
  js->center = base->get<RectTransform>();
  js->knob = knob->get<RectTransform>();
  js->range = kJoystickRange;
  s.joystick = js;
  s.playerController->joystick = js;
}

void buildSound(Engine& e, StoreScene& s) {
  GameObject* obj = e.create("AudioManager");
  auto* effects = obj->add<AudioSource>();
  GameObject* musicObj = e.create("BackgroundMusic", obj);
  auto* music = musicObj->add<AudioSource>();
  music->clip = {kMusicClip};
  music->loop = true;
  music->playOnCreate = true;
  auto* am = obj->add<game::AudioManager>();
  for (const char* n : kEffectClips) am->audioClips.push_back({n});
  am->audioSource = effects;
  am->bgAudioSource = music;
  am->audioOn = "icon/sound_on";
  am->audioOff = "icon/sound_off";
  s.audio = am;
}

}  // namespace

void buildPlayerSide(Engine& e, StoreScene& s) {
  buildCamera(e, s);
  buildAvatar(e, s);
  buildInterface(e, s);
  buildSound(e, s);
}

}  // namespace velto::scenes::store
