#include "scenes/hexa_wheel_shop.h"
#include "engine/widgets.h"
#include "scenes/ui_kit.h"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "game/hexa_level/HexaLevelManager.h"
#include "game/hexa_level/Lock.h"
#include "game/hexa_level/PrizeWheel.h"
#include "game/hexa_level/TextureShop.h"

namespace velto::scenes {

namespace {

const Color kInk = ui::kInk;
const Color kWhite = Color::white();
const Color kGreen = Color::rgb(90, 190, 100);
const Color kBarBack = Color::rgb(60, 64, 90, 0.9f);
const Color kCover = Color::rgb(20, 24, 40, 0.82f);
const Color kGold = Color::rgb(250, 200, 60);

/// The bar's artwork: a segment colour per multiplier of the wheel's band table.
Color bandColor(int multiplier) {
  switch (multiplier) {
    case 3: return Color::rgb(90, 190, 100);
    case 4: return Color::rgb(240, 140, 60);
    case 5: return Color::rgb(250, 190, 50);
    default: return Color::rgb(80, 150, 230);
  }
}
constexpr float kBarHeight = 64;

using ui::image;

// Centre-anchored forms: the wheel and the shop lay out from their panel's centre.
GameObject* rect(Engine& e, std::string name, GameObject* parent, Vec2 pos, Vec2 size) {
  return ui::rect(e, std::move(name), parent, ui::kCentre, pos, size);
}

Text* label(Engine& e, std::string name, GameObject* parent, Vec2 pos, Vec2 size, std::string text, float fontSize,
            Color color = ui::kInk) {
  return ui::label(e, std::move(name), parent, ui::kCentre, pos, size, std::move(text), fontSize, color);
}

/// A rounded button with a caption, calling `op` of `target` by name.
GameObject* button(Engine& e, std::string name, GameObject* parent, Vec2 pos, Vec2 size, std::string caption,
                   Color color, Component* target, std::string op, Json args = Json::array()) {
  return ui::button(e, std::move(name), parent, ui::kCentre, pos, size, std::move(caption), color, target,
                    std::move(op), std::move(args))
      ->owner();
}

}  // namespace

game::PrizeWheel* buildPrizeWheel(Engine& e, GameObject* winPanel, game::HexaLevelManager& manager) {
  using namespace wheel_shop;
  GameObject* root = rect(e, "PrizeWheel", winPanel, kWheelOffset, {500, 300});
  auto* wheel = root->add<game::PrizeWheel>();

  image(rect(e, "CoinIcon", root, {-120, 110}, {44, 44}), kWhite, "icon/coin");
  wheel->coin_text = label(e, "PrizeText", root, {20, 110}, {220, 60}, "", 46);

  GameObject* bar = rect(e, "BandBar", root, {0, 30}, {500, kBarHeight});
  image(bar, kBarBack);
  for (const game::PrizeWheel::Band& b : game::PrizeWheel::kBands) {
    GameObject* seg = rect(e, "Band", bar, {(b.from + b.to) / 2, 0}, {b.to - b.from - 4, kBarHeight - 8});
    image(seg, bandColor(b.multiplier));
    std::string text = "x";  // appended, not prefixed: GCC 12 at -O3 warns falsely on "x" + string
    text += std::to_string(b.multiplier);
    label(e, "Label", seg, {0, 0}, {b.to - b.from, kBarHeight}, text, 30, kWhite);
  }
  // The arrow rides above the bar; its x is a position on the band table.
  GameObject* arrow = rect(e, "Arrow", bar, {kArrowStart, kBarHeight / 2 + 20}, {30, 38});
  image(arrow, kWhite, "icon/arrow_down");
  wheel->arrow = arrow->get<RectTransform>();
  wheel->speed_arrow = kArrowSpeed;
  wheel->min_dist_arrow = kArrowMin;
  wheel->max_dist_arrow = kArrowMax;
  wheel->active = true;
  wheel->spinobj = {Ref<GameObject>(bar)};

  GameObject* claim = button(e, "ClaimButton", root, {0, -70}, {260, 76}, "CLAIM", kGreen, wheel, "Zef_button_Claim");
  image(rect(e, "VideoIcon", claim, {-100, 0}, {36, 36}), kWhite, "icon/video");

  GameObject* noThanks =
      button(e, "NoThanksButton", root, {0, -142}, {200, 50}, "No thanks", Color{0, 0, 0, 0}, wheel, "Zef_button_NoThanks");
  if (Text* t = noThanks->getInChildren<Text>(true)) {
    t->color = kInk;
    t->fontSize = 26;
    t->bold = false;
  }
  noThanks->setActive(false);  // the wheel shows it after its delay
  wheel->no_thanks_btn = noThanks;

  manager.Spinwheel = root;
  manager.spinbtn = claim;
  return wheel;
}

game::TextureShop* buildTextureShop(Engine& e, GameObject* shopCard, game::HexaLevelManager& manager,
                             const std::vector<std::string>& textureLooks) {
  using namespace wheel_shop;
  GameObject* root = rect(e, "TextureShop", shopCard, {0, 0}, {440, 460});
  auto* s = root->add<game::TextureShop>();
  s->textureCount = kStartChoice;

  image(rect(e, "CoinIcon", root, {-50, 185}, {44, 44}), kWhite, "icon/coin");
  s->textshipcoins = label(e, "BalanceText", root, {30, 185}, {140, 50}, "0", 36);

  // Two columns up to four looks, three beyond; a partial last row is centred.
  const int n = static_cast<int>(textureLooks.size());
  const int kColumns = n <= 4 ? 2 : 3;
  constexpr float kPitch = 145;
  for (int i = 0; i < n; ++i) {
    const int row = i / kColumns;
    const int inRow = std::min(kColumns, n - row * kColumns);
    const float x = (static_cast<float>(i % kColumns) - static_cast<float>(inRow - 1) / 2) * kPitch;
    const float y = 60 - static_cast<float>(row) * kPitch;
    GameObject* slot = rect(e, "Choice" + std::to_string(i), root, {x, y}, {124, 124});
    s->currentimg.push_back(image(slot, game::TextureShop::kNotSelected));  // the selection frame
    GameObject* look = rect(e, "Texture", slot, {0, 0}, {108, 108});
    image(look, kWhite, textureLooks[static_cast<size_t>(i)]);
    look->add<Button>()->bind(s, "SelectTextu", Json::array({i}));

    for (const LockedChoice& lc : kLockedChoices) {
      if (lc.texture != i) continue;
      // The cover sits on top of the texture button and takes its presses until paid.
      GameObject* cover = rect(e, lc.lockName, slot, {0, 0}, {112, 112});
      image(cover, kCover);
      auto* lock = cover->add<game::Lock>();
      lock->requiredCoins = lc.price;
      lock->unlockedCar = cover;
      image(rect(e, "Padlock", cover, {0, 16}, {40, 40}), kWhite, "icon/lock");
      image(rect(e, "CoinIcon", cover, {-26, -30}, {24, 24}), kWhite, "icon/coin");
      lock->price = label(e, "Price", cover, {12, -30}, {60, 30}, std::to_string(lc.price), 24, kGold);
      cover->add<Button>()->bind(lock, "UnlockTile");
    }
  }

  // Coins for a video: the manager's rewarded path, so the button is not free money.
  GameObject* dbl = button(e, "DoubleCoinsButton", root, {0, -190}, {300, 64}, "+200 COINS", kGold, &manager,
                           "DoubleCoins_Ad");
  image(rect(e, "VideoIcon", dbl, {-124, 0}, {34, 34}), kWhite, "icon/video");
  manager.shopdouble = dbl;
  return s;
}

}  // namespace velto::scenes
