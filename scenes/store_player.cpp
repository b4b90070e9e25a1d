// The player side: camera and light, the avatar with its carry stack, the interface with the
// coin balance and the floating joystick, and the store's sound manager.
#include "engine/animation.h"
#include "engine/physics.h"
#include "engine/rendering.h"
#include "engine/widgets.h"
#include "game/shell/AudioManager.h"
#include "game/shell/GameFacts.h"
#include "game/store/CameraFollow.h"
#include "game/shell/CoinsManager.h"
#include "game/store/Joystick.h"
#include "game/store/Player.h"
#include "game/store/PlayerController.h"
#include "game/store/StayOnFloor.h"
#include "game/goods/CarryPile.h"
#include "game/store/WallFade.h"
#include "scenes/sound_kit.h"
#include "scenes/store_game.h"
#include "scenes/store_looks.h"
#include "scenes/store_values.h"
#include "scenes/ui_kit.h"

namespace velto::scenes::store {

namespace {

// Looks up the object named "Walls", so that object has to exist before this runs. The camera is
// built before the avatar, which is why the fade's target is left for buildPlayerSide to set.
void buildCamera(Engine& e, StoreScene& s) {
  GameObject* cam = e.create("Main Camera");
  // Uses the same height and distance constants as the CameraFollow below; changing just one of
  // the two would start the camera away from the offset it is told to keep.
  cam->setPosition(kAvatarStart + Vec3{0, kCameraHeight, -kCameraDistance});
  cam->setEulerAngles(kCameraEuler);
  cam->add<Camera>()->fieldOfView = kCameraFov;
  auto* follow = cam->add<game::CameraFollow>();
  follow->distance = kCameraDistance;
  follow->height = kCameraHeight;
  follow->smoothness = kCameraSmoothness;
  auto* fade = cam->add<game::WallFade>();
  fade->fadedAlpha = kWallFadedAlpha;
  fade->fadeSeconds = kWallFadeSeconds;
  // Takes the direct children that have a MeshRenderer at this moment; a wall added later has to
  // be put in the list separately. Without a "Walls" object the list stays empty.
  if (GameObject* walls = s.named("Walls"))
    for (auto& w : walls->children())
      if (auto* mr = w->get<MeshRenderer>()) fade->walls.push_back(mr);
  s.camera = cam;
  s.cameraFollow = follow;
  GameObject* light = e.create("Directional Light");
  light->setEulerAngles(kLightEuler);
  light->add<Light>();
}

// The animator is added early because PersonPose, the carry stack and PlayerController work with
// the same one. The part names are keys as well: PersonPose finds the limbs by name, and the skin
// shop looks for "Body", "ArmL" and "ArmR".
void buildAvatar(Engine& e, StoreScene& s) {
  GameObject* a = e.create("Player");
  a->tag = game::tags::Player;
  a->setPosition(kAvatarStart);
  auto* cc = a->add<CharacterController>();
  cc->radius = kAvatarRadius;
  cc->height = kAvatarHeight;
  // Half the height up, so the capsule's lower end rests at the object's origin, where the feet
  // are.
  cc->center = {0, kAvatarHeight * 0.5f, 0};
  auto* anim = a->add<Animator>();
  anim->states = {"Idle", "Run"};

  part(e, "Body", a, MeshKind::Capsule, {0, 0.98f, 0}, {0.78f, 0.95f, 0.7f}, kAvatarColor);
  // Legs and arms hang from hip and shoulder pivots that the pose swings.
  limb(e, "LegL", a, {-0.16f, 0.58f, 0}, {0.22f, 0.58f, 0.26f}, kAvatarTrousers);
  // The hip pivot's height equals the leg's length, 0.58, so a leg hanging straight ends at height
  // 0.
  limb(e, "LegR", a, {0.16f, 0.58f, 0}, {0.22f, 0.58f, 0.26f}, kAvatarTrousers);
  limb(e, "ArmL", a, {-0.46f, 1.3f, 0}, {0.16f, 0.58f, 0.18f}, kAvatarColor);
  limb(e, "ArmR", a, {0.46f, 1.3f, 0}, {0.16f, 0.58f, 0.18f}, kAvatarColor);
  a->add<PersonPose>();
  GameObject* head = part(e, "Head", a, MeshKind::Sphere, {0, 1.62f, 0}, {0.55f, 0.55f, 0.55f}, kSkinColor);
  part(e, "Hair", head, MeshKind::Sphere, {0, 0.1f, -0.04f}, {0.6f, 0.42f, 0.6f}, kHairColor);
  // Eyes show which way the avatar faces.
  for (float x : {-0.1f, 0.1f}) {
    GameObject* eye = part(e, "Eye", head, MeshKind::Sphere, {x, 0.02f, 0.25f}, {0.08f, 0.1f, 0.06f}, Color::rgb(40, 36, 50));
    eye->get<MeshRenderer>()->castShadow = false;
  }

  auto* pm = carryStack(e, a, kCollectPoint, kAvatarCarryLimit, anim);
  auto* pc = a->add<game::PlayerController>();
  pc->controller = cc;
  pc->anim = anim;
  pc->speed = kAvatarSpeed;
  pc->gravity = kAvatarGravity;
  auto* player = a->add<game::Player>();
  player->carryPile = pm;
  player->playerCapacityBuyAmount = kCarryUpgradePrice;
  a->add<game::StayOnFloor>();

  s.avatar = a;
  s.playerController = pc;
  s.carryPile = pm;
  s.player = player;
}

// Runs after buildAvatar, since the last line writes through s.playerController without a null
// check. The canvas kept in s.canvas later becomes the parent of the staff windows and the game
// panel.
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
  // Base and knob rest at the same point, (270, 220) from the lower left corner, so the knob
  // starts centred on its base.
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

// s.audio has to be filled before buildScreens runs, because the mute button's image is handed to
// this manager there. That button starts on the same sprite name as audioOn.
void buildSound(Engine& e, StoreScene& s) {
  GameObject* obj = e.create("AudioManager");
  const SoundSources sources = soundSources(e, obj, kMusicClip);
  auto* am = obj->add<game::AudioManager>();
  for (const char* n : kEffectClips) am->audioClips.push_back({n});
  am->audioSource = sources.effects;
  am->bgAudioSource = sources.music;
  am->audioOn = "icon/sound_on";
  am->audioOff = "icon/sound_off";
  s.audio = am;
}

}  // namespace

// Has to run before buildStaff, which reads the canvas, coins, avatar and audio manager that these
// steps leave in the scene.
void buildPlayerSide(Engine& e, StoreScene& s) {
  buildCamera(e, s);
  buildAvatar(e, s);
  // Both ends exist only now: the camera was built first, the avatar second.
  s.camera->get<game::WallFade>()->target = s.avatar;
  buildInterface(e, s);
  buildSound(e, s);
}

}  // namespace velto::scenes::store
