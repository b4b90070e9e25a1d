// The hexa scene's prize wheel (on the win panel) and texture shop contents (with coin locks
// over the premium textures). The interface builder calls these; the scene values are here.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace velto::game {
class HexaLevelManager;
class PrizeWheel;
class TextureShop;
}  // namespace velto::game

namespace velto::scenes {

namespace wheel_shop {

// --- Prize wheel ---------------------------------------------------------------------------
/// Arrow travel on the band bar (bar units = canvas pixels; the bar spans -250 to 250).
inline constexpr float kArrowMin = -240;
inline constexpr float kArrowMax = 240;
inline constexpr float kArrowStart = -240;
/// Bar units per second: one sweep end to end takes about 1.3 s.
inline constexpr float kArrowSpeed = 360;
/// The wheel's place on the win panel (offset of its centre from the panel's centre).
inline constexpr Vec2 kWheelOffset{0, -20};

// --- Texture shop --------------------------------------------------------------------------
/// A coin lock over one texture choice; lock names are unique, the flag is "CarUnlocked" + name.
struct LockedChoice {
  int texture;
  const char* lockName;
  int price;
};
/// The premium looks and their prices (choices as in hexa::kTileLooks: 1 gloss, 2 stripes).
/// Plain and the colour-blind-friendly symbols stay free.
inline constexpr std::array<LockedChoice, 2> kLockedChoices{{{1, "TextureLock1", 100}, {2, "TextureLock2", 200}}};
/// The shop's starting highlight (the saved choice replaces it when the shop opens).
inline constexpr int kStartChoice = 0;

}  // namespace wheel_shop

/// Builds the prize wheel on the win panel: band bar, arrow, prize label, Claim and the
/// hidden No thanks button. Sets the manager's `Spinwheel` and `spinbtn` (the Claim button).
/// The wheel is the win panel's way out: the panel must not offer another Oru_Next button,
/// which would skip the prize.
game::PrizeWheel* buildPrizeWheel(Engine& e, GameObject* winPanel, game::HexaLevelManager& manager);

/// Fills the texture shop panel's card: balance, one button and selection image per texture
/// choice, pictured by `textureLooks` (texture names in texture-index order, as the tiles'
/// TilesTextue), coin locks over the premium choices and the double-coins button (a
/// rewarded video through the manager's DoubleCoins_Ad). Sets the manager's `shopdouble`.
game::TextureShop* buildTextureShop(Engine& e, GameObject* shopCard, game::HexaLevelManager& manager,
                             const std::vector<std::string>& textureLooks);

}  // namespace velto::scenes
