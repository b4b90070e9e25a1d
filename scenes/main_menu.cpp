// The scene "MainMenu": camera with a few hex stacks, ad service, connectivity watcher, the
// menu's sound manager, the menu content, the game-selection panel, the privacy panel and
// two loading screens.
#include "scenes/main_menu.h"

#include "engine/scene.h"
#include "engine/widgets.h"
#include "game/shell/AudioManager.h"
#include "game/shell/CoinsText.h"
#include "game/shell/FillLoop.h"
#include "game/shell/GameFacts.h"
#include "game/shell/MenuController.h"
#include "game/shell/PrivacySettings.h"
#include "game/shell/HexaLoadingScreen.h"
#include "scenes/ads_service.h"
#include "scenes/consent_card.h"
#include "scenes/internet_watcher.h"
#include "scenes/shell_style.h"
#include "scenes/splash.h"
#include "scenes/sound_kit.h"

namespace velto::scenes::main_menu {

namespace {

using namespace shell;
using game::MenuController;
using game::HexaLoadingScreen;

/// A button with an icon left of its caption.
Button* iconCaptionButton(Engine& e, std::string name, GameObject* parent, Vec2 pos, Vec2 size, const char* icon,
                          std::string caption, Color color, Component* target, std::string op) {
  // The caption goes through ui::button, which creates the Text that is moved below; the icon has
  // to be a child of the finished button.
  Button* b = ui::button(e, std::move(name), parent, {0.5f, 0.5f}, pos, size, std::move(caption), color, target, std::move(op));
  ui::image(ui::rect(e, "Icon", b->owner(), {0, 0.5f}, {40, 0}, {40, 40}), kWhite, icon);
  // This replaces the caption's position instead of adding to it, shifting the text 20 units right
  // to leave room for the icon. A button without a Text child is left as it is.
  if (auto* t = b->owner()->getInChildren<Text>(true)) t->owner()->get<RectTransform>()->anchoredPosition = {20, 0};
  return b;
}

// Builds everything that lives under the "MainMenu" object. It hands back two things buildSound
// needs later: the mute button's image as the result and the new AudioManager through `audio`,
// which the caller passes in as null and dereferences afterwards, so it must be set here.
Image* buildContent(Engine& e, GameObject* canvasObj, MenuController& l, HexaLoadingScreen& quick, game::PrivacySettings& privacy,
                    game::AudioManager*& audio) {
  GameObject* menu = ui::stretch(e, "MainMenu", canvasObj);
  // The loading screen gets the root of the menu, so whatever is parented to `menu` below belongs
  // to what it controls.
  quick.MainMenu = menu;

  // Anchored to the top left corner, so a positive x moves inwards and a negative y moves down.
  GameObject* mute = ui::rect(e, "MuteButton", menu, {0, 1}, {44, -54}, {60, 60});
  Image* muteImage = ui::image(mute, kWhite, kSoundOnSprite);
  // Created without a parent, so the sound manager stays outside the menu's tree and switching the
  // menu off leaves its object alone.
  GameObject* audioObj = e.create("AudioManager");
  audio = audioObj->add<game::AudioManager>();
  // Operations are bound by name, as strings; renaming one in its class means changing the string
  // here too, and the compiler will not notice a mismatch.
  mute->add<Button>()->bind(audio, "SoundToggle");

  // The way back to the consent choice, beside the mute button.
  GameObject* privacyEntry = ui::rect(e, "PrivacyButton", menu, {0, 1}, {160, -54}, {140, 50});
  ui::image(privacyEntry, kTag, "pill");
  privacyEntry->add<Button>()->bind(&privacy, "Open");
  ui::image(ui::rect(e, "Icon", privacyEntry, {0, 0.5f}, {26, 0}, {26, 26}), kWhite, "icon/lock");
  ui::label(e, "Label", privacyEntry, ui::kCentre, {14, 0}, {100, 40}, "Privacy", 22, kWhite);

  // Anchored to the top right corner, hence the negative x as well as the negative y.
  GameObject* coins = ui::rect(e, "CoinPanel", menu, {1, 1}, {-96, -56}, {160, 52});
  ui::image(coins, kBarBack);
  ui::image(ui::rect(e, "CoinIcon", coins, {0, 0.5f}, {26, 0}, {40, 40}), kWhite, "icon/coin");
  Text* coinsText = ui::label(e, "CoinsText", coins, {0.5f, 0.5f}, {18, 0}, {110, 44}, "0", 30, kWhite);
  coins->add<game::CoinsText>()->label = coinsText;

  ui::label(e, "Title", menu, {0.5f, 1}, {0, -170}, {480, 110}, "VELTO", 92, kWhite)->outline = Color::rgb(40, 50, 110, 0.5f);
  ui::label(e, "Subtitle", menu, {0.5f, 1}, {0, -240}, {480, 40}, "Two games, one coin purse", 26, kWhite);

  ui::button(e, "PlayButton", menu, {0.5f, 0.5f}, {0, -150}, {300, 100}, "PLAY", kGreen, &l, "Selection_on");
  // Bound to the loading screen and not to the controller, so this button skips the game-selection
  // panel that PLAY opens.
  iconCaptionButton(e, "QuickPlayButton", menu, {0, -265}, {300, 70}, "icon/play", "QUICK HEXA", kPurple, &quick,
                    "StartGame");
  // The caption is only text and no amount is passed along, so a change to the reward has to be
  // made both here and behind the bound operation. The two video buttons are 240 apart and 220
  // wide, which leaves a gap of 20.
  iconCaptionButton(e, "Video100Button", menu, {-120, -370}, {220, 70}, "icon/video", "+100", kOrange, &l,
                    "ShowRewardVideo3k");
  iconCaptionButton(e, "Video200Button", menu, {120, -370}, {220, 70}, "icon/video", "+200", kOrange, &l,
                    "ShowRewardVideo5k");
  return muteImage;
}

// Builds the panel that offers the two games. It hangs on the canvas beside the menu, not inside
// it, so each can be shown or hidden without the other.
void buildSelection(Engine& e, GameObject* canvasObj, MenuController& l) {
  GameObject* panel = overlay(e, "Selection", canvasObj);
  GameObject* k = card(e, panel, {480, 620});
  ui::label(e, "Title", k, {0.5f, 1}, {0, -60}, {440, 70}, "Choose a game", 44);

  // The operation's spelling is part of the binding and must be kept. The name and the tag are
  // separate children because the button needs two lines in different sizes.
  Button* hexa = ui::button(e, "HexaButton", k, {0.5f, 1}, {0, -200}, {400, 150}, "", kBlue, &l, "ShowReward_nextsene");
  ui::image(ui::rect(e, "Icon", hexa->owner(), {0, 0.5f}, {70, 0}, {84, 84}), kWhite, "icon/tiles");
  ui::label(e, "Name", hexa->owner(), {0.5f, 0.5f}, {50, 22}, {260, 50}, "HEXA STACK", 36, kWhite);
  GameObject* tag = ui::rect(e, "Tag", hexa->owner(), {0.5f, 0.5f}, {50, -30}, {230, 34});
  ui::image(tag, kTag);
  ui::image(ui::rect(e, "VideoIcon", tag, {0, 0.5f}, {20, 0}, {24, 24}), kWhite, "icon/video");
  ui::label(e, "Text", tag, {0.5f, 0.5f}, {12, 0}, {190, 34}, "Watch a video", 22, kWhite);

  // "PlayButton" is here the name of an operation on the controller, unrelated to the menu object
  // of the same name.
  Button* store = ui::button(e, "StoreButton", k, {0.5f, 1}, {0, -370}, {400, 150}, "", kOrange, &l, "PlayButton");
  ui::image(ui::rect(e, "Icon", store->owner(), {0, 0.5f}, {70, 0}, {84, 84}), kWhite, "icon/store");
  ui::label(e, "Name", store->owner(), {0.5f, 0.5f}, {50, 22}, {260, 50}, "STORE", 36, kWhite);
  ui::label(e, "Text", store->owner(), {0.5f, 0.5f}, {50, -30}, {260, 34}, "Run your own shop", 22, kWhite);

  ui::button(e, "CloseButton", k, {0.5f, 0}, {0, 60}, {220, 64}, "CLOSE", kGrey, &l, "Selection_off");
  // Built complete but hidden; the controller keeps the pointer so that it can show the panel
  // later.
  panel->setActive(false);
  l.Selection = panel;
}

// Builds the panel for changing the consent choice, on the same card as the splash scene's but
// with PrivacySettings as the target of its operations.
void buildPrivacy(Engine& e, GameObject* canvasObj, game::PrivacySettings& p) {
  GameObject* panel = overlay(e, "Privacy", canvasObj);
  GameObject* k = consentCard(e, panel, &p, {"Consent", "Withdraw", "PrivacyOpen"});
  p.status = ui::label(e, "Status", k, {0.5f, 1}, {0, -400}, {460, 36}, "", 20, kBlue);
  ui::button(e, "CloseButton", k, {0.5f, 0}, {0, 80}, {300, 90}, "CLOSE", kGreen, &p, "Close");
  panel->setActive(false);
  p.panel = panel;
  // Taken from the splash scene's constant, so both consent panels share one address.
  p.PrivacyLink = splash::kPrivacyLink;
}

// Builds the controller's loading screen. It uses the splash sky in place of the overlay's default
// dim colour, which would let the menu show through.
void buildLoading(Engine& e, GameObject* canvasObj, MenuController& l) {
  GameObject* loading = overlay(e, "Loading", canvasObj, kSplashSky);
  ui::label(e, "Title", loading, {0.5f, 0.5f}, {0, 60}, {480, 80}, "Loading...", 52, kWhite);
  GameObject* circle = ui::rect(e, "LoadingCircle", loading, {0.5f, 0.5f}, {0, -60}, {90, 90});
  ui::image(circle, kBarBack, "circle");
  Image* sweep = ui::image(ui::stretch(e, "Sweep", circle), kBarFill, "circle");
  sweep->fillMethod = FillMethod::Radial;
  // Only the sweep is animated: the radial fill uncovers it by angle while the darker disc behind
  // stays whole.
  circle->add<game::FillLoop>()->image = sweep;
  loading->setActive(false);
  l.Loading = loading;
  l.loadingCircle = circle;
}

// Builds the loading screen of the quick start, separate from the controller's own, with a bar in
// place of the circle.
void buildQuickLoading(Engine& e, GameObject* canvasObj, HexaLoadingScreen& quick) {
  GameObject* loading = overlay(e, "QuickLoading", canvasObj, kSplashSky);
  ui::label(e, "Title", loading, {0.5f, 0.5f}, {0, 90}, {480, 80}, "Hexa Stack", 56, kWhite);
  GameObject* bar = ui::rect(e, "Bar", loading, {0.5f, 0.5f}, {0, -10}, {360, 34});
  ui::image(ui::stretch(e, "Background", bar), kBarBack, "bar");
  Image* fill = ui::image(ui::stretch(e, "Fill", bar), kBarFill, "fill");
  // Starts the bar empty, so that it does not show full before HexaLoadingScreen sets its
  // progress.
  fill->fillAmount = 0;
  ui::label(e, "Hint", loading, {0.5f, 0.5f}, {0, -80}, {480, 40}, "Loading...", 28, kWhite);
  loading->setActive(false);  // HexaLoadingScreen hides it on its first frame too
  quick.Loading = loading;
  quick._imaload = fill;
}

// Wires the manager once its object and the mute image exist. Effects play from the manager's own
// object and music from a child, so the two have separate sources.
void buildSound(game::AudioManager& am, Engine& e, Image* muteImage) {
  GameObject* obj = am.owner();
  const SoundSources sources = soundSources(e, obj, kMusicClip);
  am.audioClips.push_back({kClickClip});
  am.audioSource = sources.effects;
  am.bgAudioSource = sources.music;
  // The same picture the mute button was built with, so the button and the manager agree on how
  // "on" looks.
  am.audioOn = kSoundOnSprite;
  am.audioOff = kSoundOffSprite;
  am.audioBtnImage = muteImage;
}

void buildMainMenu(Engine& e) {
  camera(e, kMenuSky);
  GameObject* deco = e.create("Stacks");
  // Between the title and the buttons.
  stack(e, deco, {-1.75f, 0, 0.1f}, {kTileGreen, kTileGreen, kTileYellow});
  // Tiles rise in steps of 0.45 and are 0.4 high, so these four reach 3 x 0.45 + 0.4 = 1.75, while
  // the outer stacks of three reach 1.3.
  stack(e, deco, {-0.6f, 0, 0.5f}, {kTileBlue, kTileBlue, kTileBlue, kTilePink});
  stack(e, deco, {0.6f, 0, 0.5f}, {kTileRed, kTileYellow, kTileYellow, kTileYellow});
  stack(e, deco, {1.75f, 0, 0.1f}, {kTilePink, kTilePink, kTileRed});

  addAdService(e);
  addInternetWatcher(e, {{0.5f, 0}, {0, 34}});  // at the foot, below the video buttons

  // The behaviours are created before the canvas content because the buttons bind to their
  // addresses as they are built.
  auto* loader = e.create("Levelloader")->add<MenuController>();
  auto* quick = e.create("levelLoad")->add<HexaLoadingScreen>();
  auto* privacy = e.create("PrivacySettings")->add<game::PrivacySettings>();
  GameObject* canvasObj = canvas(e, "Canvas");
  game::AudioManager* audio = nullptr;
  Image* muteImage = buildContent(e, canvasObj, *loader, *quick, *privacy, audio);
  buildSelection(e, canvasObj, *loader);
  buildPrivacy(e, canvasObj, *privacy);
  buildLoading(e, canvasObj, *loader);
  buildQuickLoading(e, canvasObj, *quick);
  // Must come after buildContent, which fills in `audio`; before that the pointer is null.
  buildSound(*audio, e, muteImage);
}

// A namespace-scope object, so its constructor registers the scene without a call from elsewhere.
// The builder is passed as a pointer and does not run here.
const SceneRegistrar reg{{game::scenes::MainMenuName, game::scenes::MainMenuIndex, &buildMainMenu}};

}  // namespace

}  // namespace velto::scenes::main_menu
