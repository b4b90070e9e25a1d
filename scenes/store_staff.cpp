// Staff and screen-level pieces: the helper stations (each opened by a buy point) with their
// windows and the helper template, the carry-limit upgrade spot, the scene manager with its
// start and game panels, the tutorial's prompts and floor markers, and the skin shop.
#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/navigation.h"
#include "engine/physics.h"
#include "engine/rendering.h"
#include "engine/widgets.h"
#include "game/shell/GameFacts.h"
#include "game/shell/HexaAudioManager.h"
#include "game/shell/TutorialMarkers.h"
#include "game/shell/Tutorial.h"
#include "game/shell/AudioManager.h"
#include "game/staff/Helper.h"
#include "game/store/StayOnFloor.h"
#include "game/staff/HelperStationPoint.h"
#include "game/staff/HelperSpawner.h"
#include "game/shell/CoinsManager.h"
#include "game/store/StoreGameManager.h"
#include "game/goods/CarryPile.h"
#include "game/store/PromptPlacer.h"
#include "game/store/SkinShop.h"
#include "scenes/ads_service.h"
#include "scenes/internet_watcher.h"
#include "scenes/store_game.h"
#include "scenes/store_looks.h"
#include "scenes/store_staff_ui.h"
#include "scenes/store_values.h"
#include "scenes/ui_kit.h"

namespace velto::scenes::store {

namespace {

using ui::image;
using ui::label;
using ui::rect;
using ui::stretch;

const Color kWhite = Color::white();

// --- Helpers and their stations -----------------------------------------------------------------

/// The helper template: a carrier (tag "Player", carry stack) on a navigation agent, in the
/// staff's uniform and cap.
GameObject* helperTemplate(Engine& e) {
  // This one template serves the helpers of every station, so a change here reaches all of them.
  // The animator is added before PersonPose, the carry stack and Helper because they use it.
  GameObject* t = e.createTemplate("Helper");
  t->tag = game::tags::Player;
  auto* body = t->add<Collider>();
  body->shape = ColliderShape::Capsule;
  // The trigger has a radius of its own, kHelperReach, apart from the agent's kHelperRadius: one
  // sets how near things must be to overlap the helper, the other how much room it takes on its
  // path.
  body->radius = kHelperReach;
  body->height = kHelperHeight;
  body->center = {0, kHelperHeight * 0.5f, 0};
  body->isTrigger = true;
  auto* agent = t->add<NavAgent>();
  agent->speed = kHelperSpeed;
  agent->acceleration = kHelperAcceleration;
  agent->angularSpeed = kHelperAngularSpeed;
  agent->stoppingDistance = kHelperStoppingDistance;
  agent->radius = kHelperRadius;
  agent->height = kHelperHeight;
  auto* anim = t->add<Animator>();
  anim->states = {"Idle", "Run"};

  // The figure is derived from these two heights. The legs are as long as the hip is high, so they
  // end at the floor. The torso is centred at (0.82 + 1.38) / 2 + 0.04 = 1.14 and is 1.38 - 0.82 +
  // 0.12 = 0.68 tall, so it spans 0.80 to 1.48. That covers the hip pivots and overlaps the head,
  // whose lower end is at 1.62 - 0.18 = 1.44.
  const float hip = 0.82f, shoulder = 1.38f;
  limb(e, "LegL", t, {-0.12f, hip, 0}, {0.16f, hip, 0.18f}, kHelperTrousers);
  limb(e, "LegR", t, {0.12f, hip, 0}, {0.16f, hip, 0.18f}, kHelperTrousers);
  part(e, "Torso", t, MeshKind::Box, {0, (hip + shoulder) * 0.5f + 0.04f, 0}, {0.48f, shoulder - hip + 0.12f, 0.28f},
       kHelperShirt);
  limb(e, "ArmL", t, {-0.31f, shoulder, 0}, {0.12f, 0.6f, 0.14f}, kHelperShirt);
  limb(e, "ArmR", t, {0.31f, shoulder, 0}, {0.12f, 0.6f, 0.14f}, kHelperShirt);
  GameObject* head = part(e, "Head", t, MeshKind::Sphere, {0, shoulder + 0.24f, 0}, {0.34f, 0.36f, 0.34f}, kSkinColor);
  part(e, "Cap", head, MeshKind::Cylinder, {0, 0.14f, 0}, {0.37f, 0.12f, 0.37f}, kHelperCap);
  part(e, "Brim", head, MeshKind::Box, {0, 0.1f, 0.2f}, {0.3f, 0.03f, 0.18f}, kHelperCap);
  t->add<PersonPose>();

  auto* pm = carryStack(e, t, kHelperCollectPoint, kHelperCarryLimit, anim);
  pm->minimumItemPlayerCarry = kHelperMinimumCarry;
  auto* h = t->add<game::Helper>();
  h->itemCollectPos = pm->itemCollectPos;
  h->anim = anim;
  h->agent = agent;
  h->carryPile = pm;
  t->add<game::StayOnFloor>();
  return t;
}

// The parts of a built row that buildStation hands to HelperSpawner. `full` stays null for a row
// built without `upgrade`, as the hire row is.
struct Row {
  Button* button;
  Text* price;
  GameObject* full;  ///< the "MAX" notice in the button's place (upgrade rows)
};

/// One offer of the staff window: a caption and a coin-priced button, both in the row object.
Row staffRow(Engine& e, GameObject* win, const char* name, float y, const char* caption, const char* hint,
             game::HelperSpawner& station, const char* op, bool upgrade) {
  GameObject* row = rect(e, name, win, {0.5f, 1}, {0, y}, {400, 84});
  image(row, Color::rgb(255, 255, 255, 0.08f));
  Text* c = label(e, "Caption", row, {0, 0.5f}, {112, 12}, {210, 40}, caption, 28, kWhite);
  c->align = TextAlign::Left;
  Text* h = label(e, "Hint", row, {0, 0.5f}, {112, -20}, {210, 30}, hint, 20, Color::rgb(200, 210, 240));
  h->align = TextAlign::Left;
  // Bound by name, so `op` has to match an operation of HelperSpawner. The caption is empty
  // because the coin icon and the price label lie on the button.
  Button* b = ui::button(e, "Button", row, {1, 0.5f}, {-90, 0}, {160, 64}, "", kUiGreen, &station, op);
  image(rect(e, "CoinIcon", &b->gameObject(), {0, 0.5f}, {30, 0}, {36, 36}), kWhite, "icon/coin");
  Text* price = label(e, "Price", &b->gameObject(), ui::kCentre, {16, 0}, {110, 56}, "0", 30, kWhite);
  GameObject* full = nullptr;
  if (upgrade) {
    // Same anchor, offset and size as the button, so the notice fills exactly its place. It starts
    // hidden.
    full = rect(e, "Full", row, {1, 0.5f}, {-90, 0}, {160, 64});
    image(full, kUiGrey);
    label(e, "Label", full, ui::kCentre, {0, 0}, {160, 64}, "MAX", 30, kWhite);
    full->setActive(false);
  }
  return {b, price, full};
}

// Splits a station in two: the spot in the world, which gets the HelperStationPoint, and a window
// on the shared canvas, which gets the HelperSpawner. Because the window isn't a child of `st`,
// switching the station off doesn't hide it; it is closed separately at the end. `helper` is the
// same template for each station.
void buildStation(Engine& e, StoreScene& s, GameObject* st, const HelperStationLayout& layout, GameObject* helper) {
  GameObject* spawn = e.create("HelperSpawnPoint", st);
  spawn->setLocalPosition(kHelperSpawnOffset);
  spawn->setLocalEulerAngles({0, -90, 0});  // facing into the store
  GameObject* burst = e.create("HireBurst", spawn);
  burst->setLocalPosition({0, 0.6f, 0});
  auto* ps = burst->add<ParticleSystem>();
  ps->color = kHelperBurstColor;
  ps->burstCount = 40;
  ps->playOnCreate = false;
  worldLabel(e, st, {0, 0.1f, 0}, "STAFF", kFloorLabelSize, kWhite);

  const std::string n = std::to_string(layout.srNo);
  GameObject* win = rect(e, "StaffWindow " + n, s.canvas, ui::kCentre, {0, 80}, kStaffWindowSize);
  image(win, kWindowColor)->raycastTarget = true;  // a touch on the window is not a step
  label(e, "Title", win, {0.5f, 1}, {0, -40}, {400, 50}, "STAFF " + n, 34, kWhite);
  label(e, "Hint", win, {0.5f, 1}, {0, -80}, {400, 32}, "Helpers restock shelves by themselves", 22,
        Color::rgb(200, 210, 240));
  auto* station = win->add<game::HelperSpawner>();
  station->srNo = layout.srNo;
  station->moneyIncreaseVal = layout.moneyIncreaseVal;
  station->increaseCapacityVal = layout.increaseCapacityVal;
  station->increaseSpeedVal = layout.increaseSpeedVal;
  station->helperPrefab = helper;
  station->helperSpawnPoint = spawn;
  // The hire and capacity rows share the offset -150 and overlap when both are shown. The speed
  // row is 90 lower, which leaves a gap of 6 between rows 84 high.
  Row hire = staffRow(e, win, "HireRow", -150, "HIRE", "A helper for this station", *station, "BuyHelper", false);
  Row cap = staffRow(e, win, "CapacityRow", -150, "CAPACITY", "Carries one more good", *station, "BuyCapacity", true);
  Row speed = staffRow(e, win, "SpeedRow", -240, "SPEED", "Walks faster", *station, "BuySpeed", true);
  station->helperBuybtn = hire.button;
  station->helperBuyValText = hire.price;
  station->helperCapacityBtn = cap.button;
  station->capacityBuyValText = cap.price;
  station->capacityFullText = cap.full;
  station->helperSpeedBtn = speed.button;
  station->speedBuyValText = speed.price;
  station->speedFullText = speed.full;
  // Made before the close button, which is bound to it. It sits on the station in the world, so it
  // doesn't go inactive together with its window.
  auto* point = st->add<game::HelperStationPoint>();
  point->window = win;
  ui::button(e, "CloseButton", win, {1, 1}, kWindowCloseOffset, {kWindowCloseSize, kWindowCloseSize}, "X",
             kUiOrange, point, "CloseWindow");
  win->setActive(false);
}

// Positions and layouts are read by the same index, so kHelperStationLayouts needs an entry for
// each position in kHelperStations. The object's name counts from the index, i + 1, while the
// window's title uses layout.srNo; the two agree only if the table numbers its entries 1, 2, 3 and
// so on.
void buildStations(Engine& e, StoreScene& s) {
  GameObject* helper = helperTemplate(e);
  for (size_t i = 0; i < kHelperStations.size(); ++i) {
    GameObject* st = e.create("HelperStation " + std::to_string(i + 1));
    st->tag = game::tags::HelperSpawner;
    st->setPosition(kHelperStations[i]);
    // A volume 2 high centred at 1 reaches from the floor to height 2. The pad below is 0.04 thick
    // and centred at 0.02, so its underside lies on the floor.
    volume(st, {kBuyPointSize, 2, kBuyPointSize}, {0, 1, 0});
    GameObject* pad = box(e, "Pad", st, {0, 0.02f, 0}, {kBuyPointSize, 0.04f, kBuyPointSize}, kStationPadColor, false);
    pad->get<MeshRenderer>()->castShadow = false;
    buildStation(e, s, st, kHelperStationLayouts[i], helper);
    s.helperStations.push_back(st);
    s.all.push_back(st);
    st->setActive(false);  // a buy point opens it
  }
}

// Adds no behaviour here: the spot is a tagged volume with a pad, as large as a station's, and the
// tag is what identifies it. Unlike the stations, it isn't switched off after being built.
void buildUpgradeSpot(Engine& e, StoreScene& s) {
  GameObject* up = e.create("PlayerUpgrade");
  up->tag = game::tags::PlayerUpgrade;
  up->setPosition(kPlayerUpgradePosition);
  volume(up, {kBuyPointSize, 2, kBuyPointSize}, {0, 1, 0});
  GameObject* pad = box(e, "Pad", up, {0, 0.02f, 0}, {kBuyPointSize, 0.04f, kBuyPointSize},
                        Color::rgb(160, 120, 240), false);
  pad->get<MeshRenderer>()->castShadow = false;
  s.playerUpgrade = up;
}

// --- Scene manager, panels and tutorial -----------------------------------------------------------

/// A round icon button calling `op` of `target`; returns its image.
Image* iconButton(Engine& e, std::string name, GameObject* parent, Vec2 anchor, Vec2 pos, const char* sprite,
                  Component* target, const char* op) {
  GameObject* o = rect(e, std::move(name), parent, anchor, pos, {60, 60});
  Image* img = image(o, kWhite, sprite);
  o->add<Button>()->bind(target, op);
  return img;
}

// Returns the game panel because the tutorial's prompts and the shop button are placed under it,
// and so are hidden along with it. Needs the canvas that buildPlayerSide leaves in the scene.
GameObject* buildScreens(Engine& e, StoreScene& s) {
  GameObject* obj = e.create("GameManager");
  auto* gm = obj->add<game::StoreGameManager>();

  GameObject* game = stretch(e, "GamePanel", s.canvas);
  gm->gamePanel = game;
  // Top right: sound, menu, reload; below them the skin shop.
  Image* mute = iconButton(e, "MuteButton", game, {1, 1}, {-44, -50}, "icon/sound_on", gm, "SoundToggle");
  if (game::AudioManager* audio = s.audio) audio->audioBtnImage = mute;
  iconButton(e, "HomeButton", game, {1, 1}, {-112, -50}, "icon/home", gm, "Home");
  iconButton(e, "ReloadButton", game, {1, 1}, {-180, -50}, "icon/retry", gm, "Reload");
  // Under the balance: a video for 120 coins, shown while the network is there.
  GameObject* ads = rect(e, "AdButtons", game, {0, 1}, {110, -118}, {180, 56});
  gm->Adbuttons = ads;
  Button* video = ui::button(e, "VideoCoins", ads, ui::kCentre, {0, 0}, {180, 56}, "", kUiOrange, gm, "ShowRewardVideo");
  image(rect(e, "VideoIcon", &video->gameObject(), {0, 0.5f}, {28, 0}, {34, 34}), kWhite, "icon/video");
  label(e, "Label", &video->gameObject(), ui::kCentre, {16, 0}, {130, 50}, "+" + std::to_string(game::StoreGameManager::kVideoReward), 30,
        kWhite);
  game->setActive(false);  // shown when the player starts

  GameObject* top = stretch(e, "StartCanvas", nullptr);
  // A root canvas of its own, so the start panel can show while the game panel is hidden. Order 20
  // puts it above the skin shop's canvas, which has 10.
  top->add<Canvas>()->sortOrder = 20;
  GameObject* start = stretch(e, "StartPanel", top);
  image(start, kUiDim, "")->raycastTarget = true;
  gm->startPanel = start;
  GameObject* card = rect(e, "Card", start, ui::kCentre, {0, 40}, {460, 520});
  image(card, kUiCard);
  label(e, "Title", card, {0.5f, 1}, {0, -70}, {420, 80}, "Velto Store", 56);
  label(e, "Hint", card, ui::kCentre, {0, 40}, {420, 150},
        "Stock the shelves,\nserve your customers,\ngrow your store", 30);
  ui::button(e, "PlayButton", card, {0.5f, 0}, {0, 90}, {240, 90}, "PLAY", kUiGreen, gm, "StartGame");
  return game;
}

void buildTutorial(Engine& e, StoreScene& s, GameObject* game) {
  // The registries live on a shown object: the prompts' panel is hidden until the start.
  GameObject* markers = e.create("Tutorial");
  auto* tut = markers->add<game::Tutorial>();
  tut->goodsKind = kTutorialKind;
  tut->walker = s.avatar;
  auto* reg = markers->add<game::TutorialMarkers>();
  GameObject* prompts = stretch(e, "TutorialPrompts", game);
  auto* placer = prompts->add<game::PromptPlacer>();
  for (const PromptPlace& place : kPromptPlaces) placer->places.push_back({place.anchor, place.position});
  // The last entry of kTutorialPrompts is special: it is the walking hint, which is shown first.
  // With four prompts, 0 to 2 start hidden at kPromptPlaces[0] with a hand icon, and 3 starts
  // visible at kWalkHintPlace without one. A new step therefore goes before the last entry.
  for (size_t i = 0; i < kTutorialPrompts.size(); ++i) {
    const bool last = i + 1 == kTutorialPrompts.size();
    const PromptPlace& home = last ? kWalkHintPlace : kPromptPlaces[0];
    GameObject* p = rect(e, "Prompt " + std::to_string(i), prompts, home.anchor, home.position, {460, 72});
    image(p, kUiTag, "pill");
    if (!last) image(rect(e, "Icon", p, {0, 0.5f}, {40, 0}, {44, 44}), kWhite, "icon/hand");
    label(e, "Text", p, ui::kCentre, {last ? 0.0f : 24.0f, 0}, {380, 64}, kTutorialPrompts[i], 24, kWhite);
    // One prompt at a time: the walking hint first, the first step once the avatar walks.
    p->setActive(last);
    // Both lists are filled in the same pass, so a prompt has the same index in Tutorial and in
    // PromptPlacer.
    tut->conversation.push_back(p);
    placer->prompts.push_back(p->get<RectTransform>());
  }

  for (size_t i = 0; i < kTutorialMarkers.size(); ++i) {
    const MarkerLayout& m = kTutorialMarkers[i];
    GameObject* o = e.create(std::string("Marker ") + m.tag, markers);
    o->tag = m.tag;
    o->setPosition(m.position);
    volume(o, {m.size, 2, m.size}, {0, 1, 0});
    // Centred at 0.14 and 0.02 thick, the ring spans 0.13 to 0.15 above the marker's origin,
    // higher than the station pads, whose tops are at 0.04.
    GameObject* ring = part(e, "Ring", o, MeshKind::Cylinder, {0, 0.14f, 0}, {m.size, 0.02f, m.size}, kMarkerColor);
    ring->get<MeshRenderer>()->castShadow = false;
    GameObject* arrow = e.create("Arrow", o);
    arrow->setLocalPosition({0, 2.4f, 0});
    worldLabel(e, arrow, {0, 0, 0}, "\xE2\x96\xBC", 90, Color::rgb(255, 220, 70));  // a down arrow
    // Bob moves this holder, not the label, and takes its base from the local position when it
    // starts, so 2.4 has to be set before then. With its default height of 0.25 the arrow travels
    // between 2.4 and 2.65.
    arrow->add<Bob>();
    o->setActive(i == 0);
    reg->colliders.push_back(o);
  }
}

// --- Skin shop ------------------------------------------------------------------------------------

void buildSkinShop(Engine& e, StoreScene& s, GameObject* game) {
  // The panel plays through the puzzle's sound manager.
  GameObject* sound = e.create("Hexa_AudioManager");
  auto* effects = sound->add<AudioSource>();
  auto* quiet = e.create("Background", sound)->add<AudioSource>();
  auto* hexaAudio = sound->add<game::HexaAudioManager>();
  for (const char* n : kPanelClips) hexaAudio->audioClips.push_back({n});
  hexaAudio->audioSource = effects;
  hexaAudio->bgAudioSource = quiet;

  GameObject* canvas = stretch(e, "ShopCanvas", nullptr);
  canvas->add<Canvas>()->sortOrder = 10;
  GameObject* shop = stretch(e, "SkinShop", canvas);
  // Sits on the parent of the panel it switches. The parent stays active, so this switch and the
  // SkinShop beside it aren't hidden with the panel.
  auto* sw = shop->add<PanelSwitch>();
  GameObject* panel = stretch(e, "SkinPanel", shop);
  image(panel, kUiDim, "")->raycastTarget = true;
  sw->panel = panel;
  iconButton(e, "ShopButton", game, {1, 1}, {-44, -120}, "icon/shop", sw, "Show");

  GameObject* card = rect(e, "Card", panel, ui::kCentre, {0, 0}, {480, 700});
  image(card, kUiCard);
  label(e, "Title", card, {0.5f, 1}, {0, -55}, {440, 70}, "Skins", 46);
  auto* mgr = shop->add<game::SkinShop>();
  mgr->coinsManager = s.coins;
  // The chosen skin dresses the body and both sleeves.
  if (s.avatar)
    for (const char* name : {"Body", "ArmL", "ArmR"})
      if (GameObject* o = s.avatar->findChild(name)) {
        // When a part has a child "Look", the renderer is taken from that child, as for a sleeve
        // hung under its pivot; otherwise the part's own renderer is used. Parts without a
        // renderer are skipped.
        if (GameObject* sleeve = o->findChild("Look")) o = sleeve;
        if (auto* mr = o->get<MeshRenderer>()) mgr->playerRenderers.push_back(mr);
      }
  for (size_t i = 0; i < kSkins.size(); ++i) {
    const SkinLayout& k = kSkins[i];
    // Three columns at -148, 0 and 148, two rows at 130 and -130: entry 4 gets x = (1 - 1) * 148 =
    // 0 and y = -130. The grid holds six entries; an entry 6 would land on entry 3.
    const float x = (static_cast<float>(i % 3) - 1) * 148;
    const float y = i < 3 ? 130.0f : -130.0f;
    GameObject* entry = rect(e, std::to_string(i), card, ui::kCentre, {x, y}, {140, 230});
    image(entry, Color::rgb(235, 228, 215));
    // Child 0: the selected state, under the select button.
    GameObject* chosen = rect(e, "Selected", entry, {0.5f, 0}, {0, 40}, {120, 56});
    image(chosen, kUiGreen);
    image(rect(e, "Check", chosen, ui::kCentre, {0, 0}, {40, 40}), kWhite, "icon/check");
    // Child 1: the select button (no text label: the price is the entry's first label).
    Button* select = ui::button(e, "Select", entry, {0.5f, 0}, {0, 40}, {120, 56}, "", kUiBlue, mgr, "Select");
    image(rect(e, "Icon", &select->gameObject(), ui::kCentre, {0, 0}, {40, 40}), kWhite, "icon/hand");
    // Child 2: the buy button with its price.
    Button* buy = ui::button(e, "Buy", entry, {0.5f, 0}, {0, 40}, {120, 56}, "", kUiOrange, mgr, "Purchase");
    image(rect(e, "CoinIcon", &buy->gameObject(), {0, 0.5f}, {24, 0}, {30, 30}), kWhite, "icon/coin");
    label(e, "Price", &buy->gameObject(), ui::kCentre, {14, 0}, {84, 50}, "", 24, kWhite);
    // Child 3: the look.
    GameObject* look = rect(e, "Look", entry, {0.5f, 1}, {0, -70}, {90, 90});
    image(look, k.shirt, "circle");
    // Comes after the price label so that the price stays the first label in the entry.
    label(e, "Name", entry, {0.5f, 1}, {0, -140}, {130, 36}, k.name, 24);
    // The three lists grow together, so index i means the same skin in each of them and equals the
    // entry's name.
    mgr->buttons.push_back(entry);
    mgr->prices.push_back(k.price);
    mgr->playerMaterials.push_back(makeMaterial(k.shirt));
  }
  ui::button(e, "CloseButton", card, {0.5f, 0}, {0, 60}, {220, 64}, "CLOSE", kUiOrange, sw, "Hide");

  // Same anchor and offset as the title, so the message lies over "Skins" while it is shown.
  GameObject* toast = rect(e, "Toast", card, {0.5f, 1}, {0, -55}, {360, 60});
  auto* anim = toast->add<Animator>();
  anim->states = {"Idle", "Toast"};
  anim->transitions = {{"", "Toast", "Toast"}};
  // Ends the toast by playing "Idle" once its time is up, and finds the child to show by the name
  // "Message". It sits on the toast, not on the message, because the message is inactive between
  // toasts.
  toast->add<ToastPose>()->seconds = kToastSeconds;
  GameObject* msg = rect(e, "Message", toast, ui::kCentre, {0, 0}, {360, 60});
  image(msg, Color::rgb(200, 60, 60), "pill");
  label(e, "Text", msg, ui::kCentre, {0, 0}, {340, 56}, "Not enough coins", 28, kWhite);
  msg->setActive(false);
  mgr->toast = anim;
  panel->setActive(false);
}

}  // namespace

// Runs after buildPlayerSide, whose canvas, avatar, coins and audio manager the steps below use.
// buildScreens has to come before the tutorial and the skin shop, since both build under the panel
// it returns.
void buildStaff(Engine& e, StoreScene& s) {
  buildStations(e, s);
  buildUpgradeSpot(e, s);
  GameObject* game = buildScreens(e, s);
  buildTutorial(e, s, game);
  buildSkinShop(e, s, game);
  addAdService(e);  // the first copy stays for the app; later ones remove themselves
  // Under the sidewalk's strip at the foot of the screen, below the last prompt.
  addInternetWatcher(e, {{0.5f, 0}, {0, 34}});
}

}  // namespace velto::scenes::store
