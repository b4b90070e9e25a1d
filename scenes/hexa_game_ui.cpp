#include "scenes/hexa_game_ui.h"
#include <nlohmann/json.hpp>

#include "engine/widgets.h"
#include "scenes/ui_kit.h"

#include "game/hexa_level/HexaLevelManager.h"
#include "game/shell/HexaAudioManager.h"
#include "scenes/ads_service.h"
#include "scenes/hexa_game.h"
#include "scenes/hexa_reserve_tiles.h"
#include "scenes/hexa_ui_values.h"
#include "scenes/hexa_wheel_shop.h"
#include "scenes/internet_watcher.h"
#include "scenes/sound_kit.h"

namespace velto::scenes {

namespace {

using game::HexaLevelManager;

const Color kWhite = Color::white();
const Color kDim = Color::rgb(20, 24, 40, 0.72f);
const Color kCard = Color::rgb(250, 246, 238);
const Color kGreen = Color::rgb(90, 190, 100);
const Color kBlue = Color::rgb(80, 150, 230);
const Color kOrange = Color::rgb(240, 160, 60);
const Color kBarBack = Color::rgb(60, 64, 90, 0.85f);
const Color kBarFill = Color::rgb(250, 200, 60);
const Color kPurple = Color::rgb(150, 100, 220);
const Color kTag = Color::rgb(30, 34, 56, 0.55f);

using ui::image;
using ui::label;
using ui::rect;
using ui::stretch;

/// A rounded button with a caption, calling `op` of the manager by name.
Button* button(Engine& e, std::string name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size, std::string caption,
               Color color, HexaLevelManager& m, std::string op, Json args = Json::array()) {
  return ui::button(e, std::move(name), parent, anchor, pos, size, std::move(caption), color, &m, std::move(op),
                    std::move(args));
}

/// A round icon button (no caption); returns its image.
Image* iconButton(Engine& e, std::string name, GameObject* parent, Vec2 anchor, Vec2 pos, std::string sprite,
                  HexaLevelManager& m, std::string op) {
  GameObject* o = rect(e, std::move(name), parent, anchor, pos, {60, 60});
  Image* img = image(o, kWhite, std::move(sprite));
  o->add<Button>()->bind(&m, std::move(op));
  return img;
}

/// A full-screen overlay that keeps presses from reaching the board.
GameObject* overlay(Engine& e, std::string name, GameObject* parent) {
  GameObject* o = stretch(e, std::move(name), parent);
  image(o, kDim, "")->raycastTarget = true;
  return o;
}

GameObject* card(Engine& e, GameObject* panel, Vec2 size) {
  GameObject* c = rect(e, "Card", panel, {0.5f, 0.5f}, {0, 0}, size);
  image(c, kCard);
  return c;
}

/// One booster slot's button: an icon over a tag that reads a coin price or a video.
/// `tagText` receives the tag's label (a coin button's price label).
GameObject* boosterButton(Engine& e, std::string name, GameObject* bar, float x, const char* icon, Color color,
                          HexaLevelManager& m, const char* op, bool video, std::string text, Text** tagText = nullptr) {
  GameObject* o = rect(e, std::move(name), bar, {0.5f, 0.5f}, {x, 0}, {104, 96});
  image(o, color);
  o->add<Button>()->bind(&m, op);
  image(rect(e, "Icon", o, {0.5f, 0.5f}, {0, 16}, {52, 52}), kWhite, icon);
  GameObject* tag = rect(e, "Tag", o, {0.5f, 0}, {0, 16}, {90, 28});
  image(tag, kTag);
  image(rect(e, video ? "VideoIcon" : "CoinIcon", tag, {0, 0.5f}, {16, 0}, {22, 22}), kWhite,
        video ? "icon/video" : "icon/coin");
  Text* t = label(e, "Text", tag, {0.5f, 0.5f}, {10, 0}, {64, 28}, std::move(text), 22, kWhite);
  if (tagText) *tagText = t;
  return o;
}

/// The booster bar's four slots: hammer and reserve tile (each a coin button and a video
/// button in one place; the manager shows one of the two), double coins and skip level.
void buildBoosters(Engine& e, GameObject* bar, HexaLevelManager& m) {
  m.hammer = hexa_ui::kHammerPrice;
  m.tiler = hexa_ui::kTilePrice;
  constexpr float kPitch = 118;
  const float x0 = -1.5f * kPitch;
  Text* price = nullptr;
  m.hammerCoins = boosterButton(e, "HammerCoins", bar, x0, "icon/hammer", kOrange, m, "Hammer", false,
                                std::to_string(m.hammer), &price);
  m.Hammers = price;
  m.hammerAd = boosterButton(e, "HammerAd", bar, x0, "icon/hammer", kOrange, m, "Hammer", true, "FREE");
  m.TilesPrice = boosterButton(e, "TilesPrice", bar, x0 + kPitch, "icon/tiles", kBlue, m, "addTile", false,
                               std::to_string(m.tiler), &price);
  m.til = price;
  m.TilesaAD = boosterButton(e, "TilesAd", bar, x0 + kPitch, "icon/tiles", kBlue, m, "addTile", true, "FREE");
  boosterButton(e, "DoubleCoins", bar, x0 + 2 * kPitch, "icon/coin", kGreen, m, "DoubleCoins_Ad", true, "+200");
  m.skip_adbnt = boosterButton(e, "SkipLevel", bar, x0 + 3 * kPitch, "icon/play", kPurple, m, "skiplev", true, "SKIP");
}

void buildGamePanel(Engine& e, GameObject* canvas, HexaLevelManager& m, Image*& muteImage) {
  GameObject* game = stretch(e, "GamePanel", canvas);
  game->setActive(false);  // shown when play starts
  m.gamePanel = game;

  const Vec2 top{0.5f, 1};
  m.levelText = label(e, "LevelText", game, top, {-10, -54}, {220, 56}, "Level 1", 40);

  GameObject* bar = rect(e, "ProgressBar", game, top, {0, -122}, {260, 30});
  image(stretch(e, "Background", bar), kBarBack);
  Image* fill = image(stretch(e, "Fill", bar), kBarFill);
  fill->fillAmount = 0;
  auto* slider = bar->add<Slider>();
  slider->minValue = 0;
  slider->maxValue = 10;
  slider->value = 0;
  slider->fill = fill;
  m.slider = slider;
  m.sliderValueText = label(e, "SliderValueText", bar, {0, 0.5f}, {-28, 0}, {52, 40}, "0", 28);
  m.maxValueText = label(e, "MaxValueText", bar, {1, 0.5f}, {28, 0}, {52, 40}, "10", 28);

  GameObject* coins = rect(e, "CoinPanel", game, {1, 1}, {-96, -56}, {160, 52});
  image(coins, kBarBack);
  image(rect(e, "CoinIcon", coins, {0, 0.5f}, {26, 0}, {40, 40}), kWhite, "icon/coin");
  m.Coinstxt = label(e, "CoinsText", coins, {0.5f, 0.5f}, {18, 0}, {110, 44}, "0", 30, kWhite);

  // Two rows at the top, clear of the board: mute and home beside the level, the store and
  // the texture shop beside the progress bar.
  muteImage = iconButton(e, "MuteButton", game, {0, 1}, {44, -54}, hexa_ui::kSoundOnSprite, m, "Oru_SoundToggle");
  iconButton(e, "HomeButton", game, {0, 1}, {112, -54}, "icon/home", m, "Oru_Home");
  iconButton(e, "StoreButton", game, {0, 1}, {44, -126}, "icon/store", m, "Show_Scene");
  GameObject* shopButton = rect(e, "ShopButton", game, {1, 1}, {-44, -126}, {60, 60});
  image(shopButton, kWhite, "icon/shop");
  shopButton->add<Button>()->bind(&m, "Shop", Json::array({true}));

  // The booster bar and the hammer hint share the bottom strip; the boosters fill the bar.
  m.Alltool = rect(e, "BoosterBar", game, {0.5f, 0}, {0, 70}, {480, 100});
  buildBoosters(e, m.Alltool.get(), m);
  GameObject* hint = rect(e, "HammerHint", game, {0.5f, 0}, {0, 70}, {480, 70});
  image(hint, kBarBack);
  image(rect(e, "HammerIcon", hint, {0, 0.5f}, {40, 0}, {48, 48}), kWhite, "icon/hammer");
  label(e, "Label", hint, {0.5f, 0.5f}, {28, 0}, {400, 60}, "Tap a stack to smash it", 28, kWhite);
  m.Hit = hint;  // hidden by the manager on creation
}

void buildStartPanel(Engine& e, GameObject* canvas, HexaLevelManager& m) {
  GameObject* start = overlay(e, "StartPanel", canvas);
  m.startPanel = start;
  label(e, "Title", start, {0.5f, 0.5f}, {0, 160}, {480, 90}, "Hexa Stack", 64, kWhite);
  label(e, "Hint", start, {0.5f, 0.5f}, {0, 70}, {480, 80}, "Drop stacks, match colours,\nclear ten of a kind", 28,
        kWhite);
  button(e, "PlayButton", start, {0.5f, 0.5f}, {0, -80}, {240, 90}, "PLAY", kGreen, m, "Oru_StartGame");
}

/// A result panel that grows in from `kPanelStartScale` when shown; returns its card.
GameObject* resultPanel(Engine& e, GameObject* canvas, std::string name, std::string title, Vec2 cardSize) {
  GameObject* p = overlay(e, std::move(name), canvas);
  p->setActive(false);
  const float s = hexa_ui::kPanelStartScale;
  p->setLocalScale({s, s, s});
  GameObject* c = card(e, p, cardSize);
  label(e, "Title", c, {0.5f, 1}, {0, -60}, {cardSize.x - 20, 70}, std::move(title), 46);
  return c;
}

void buildResultPanels(Engine& e, GameObject* canvas, HexaLevelManager& m) {
  // The prize wheel is the win panel's way to the next level: it pays the prize first, so
  // the panel has no plain next button.
  GameObject* win = resultPanel(e, canvas, "WinPanel", "Level Complete!", {520, 620});
  m.winPanel = win->parent();
  buildPrizeWheel(e, win->parent(), m);
  button(e, "ReplayButton", win, {0.5f, 0}, {-80, 56}, {140, 64}, "REPLAY", kBlue, m, "Oru_Reload");
  button(e, "HomeButton", win, {0.5f, 0}, {80, 56}, {140, 64}, "HOME", kOrange, m, "Oru_Home");

  GameObject* lose = resultPanel(e, canvas, "RetryPanel", "Out of Space!", {420, 460});
  m.retryPanel = lose->parent();
  label(e, "Hint", lose, {0.5f, 0.5f}, {0, 100}, {380, 60}, "No free cell left", 30);
  button(e, "ReplayButton", lose, {0.5f, 0.5f}, {0, 15}, {260, 80}, "RETRY", kGreen, m, "Oru_Reload");
  // A lost level can still be skipped for a video; the booster bar is behind this panel.
  Button* skip = button(e, "SkipButton", lose, {0.5f, 0.5f}, {0, -80}, {260, 70}, "SKIP LEVEL", kPurple, m, "skiplev");
  image(rect(e, "VideoIcon", skip->owner(), {0, 0.5f}, {30, 0}, {30, 30}), kWhite, "icon/video");
  if (auto* caption = skip->owner()->getInChildren<Text>(true)) caption->owner()->get<RectTransform>()->anchoredPosition = {16, 0};
  button(e, "HomeButton", lose, {0.5f, 0.5f}, {0, -165}, {260, 70}, "HOME", kOrange, m, "Oru_Home");
}

void buildShopPanel(Engine& e, GameObject* canvas, HexaLevelManager& m) {
  GameObject* shop = overlay(e, "ShopPanel", canvas);
  m.shoppanel = shop;  // hidden by the manager on creation
  GameObject* c = card(e, shop, {480, 720});
  label(e, "Title", c, {0.5f, 1}, {0, -55}, {440, 70}, "Tile Textures", 42);
  // One picture per look, shown in the first tile colour.
  std::vector<std::string> looks;
  for (size_t i = 0; i < hexa::kTileLooks.size(); ++i) looks.push_back(hexa::tileTexture(static_cast<int>(i), 0));
  buildTextureShop(e, c, m, looks);
  button(e, "CloseButton", c, {0.5f, 0}, {0, 58}, {220, 64}, "CLOSE", kOrange, m, "Shop", Json::array({false}));
}

void buildSound(Engine& e, Image* muteImage) {
  GameObject* obj = e.create("Hexa_AudioManager");
  const SoundSources sources = soundSources(e, obj, hexa_ui::kMusicClip);
  auto* am = obj->add<game::HexaAudioManager>();
  for (const char* n : hexa_ui::kEffectClips) am->audioClips.push_back({n});
  am->audioSource = sources.effects;
  am->bgAudioSource = sources.music;
  am->audioOn = hexa_ui::kSoundOnSprite;
  am->audioOff = hexa_ui::kSoundOffSprite;
  am->audioBtnImage = muteImage;
}

}  // namespace

void buildHexaUi(Engine& e, game::HexaLevelManager& manager) {
  addAdService(e);  // the first copy stays for the app; later ones remove themselves
  addInternetWatcher(e, hexa_ui::kOfflineSpot);
  manager.sliderIncreaseTime = hexa_ui::kSliderIncreaseTime;
  manager.winPrize = 0;

  GameObject* canvas = stretch(e, "Canvas", nullptr);
  canvas->add<Canvas>();

  Image* muteImage = nullptr;
  buildGamePanel(e, canvas, manager, muteImage);
  buildStartPanel(e, canvas, manager);
  buildResultPanels(e, canvas, manager);
  buildShopPanel(e, canvas, manager);
  buildSound(e, muteImage);
  hexa::buildReserveTiles(e, manager);
}

}  // namespace velto::scenes
