// Facts several behaviours share: saved keys, collider tags, layers and scene identities.
// Game code names them from here only, so a key or tag is spelled once.
#pragma once
#include <string>

namespace velto::game {

/// Saved keys with their types and first-launch defaults. Key families are built by plain
/// concatenation with no separator: a decimal number or a scene name, then a fixed word.
namespace keys {
inline const std::string Money = "MoneyAmount";            ///< int, default 0; the shared coin balance
inline const std::string Level = "Level";                  ///< int, default 1 (0 for the start-panel test)
inline const std::string MaxSliderValue = "maxSliderValue";///< int, default 10: the level's goal
inline const std::string TextureCount = "textureCount";    ///< int, default 0: the tiles' look
inline const std::string CarUnlocked = "CarUnlocked";      ///< + lock object name; int 1 = unlocked
inline const std::string Sound = "Sound";                  ///< string "", present = muted
inline const std::string ConsentAd = "ConsentAd";          ///< int, 1 = consent panel accepted
inline const std::string VideoMoney = "Money";             ///< int, default 0; only its writer reads it
inline const std::string PurchaseAmount = "PurchaseAmount";///< srNo + this: int, remaining price
inline const std::string Unlocked = "Unlocked";            ///< srNo + this: string "True", present = bought
inline const std::string PlayerCapacity = "PlayerCapacity";              ///< scene name + this: int
inline const std::string PlayerCapacityBuyAmount = "PlayerCapacityBuyAmount"; ///< scene name + this: int
inline const std::string Helper = "Helper";                ///< N + this: string "", present = hired
inline const std::string CapacityBuyVal = "CapacityBuyVal";///< N + this: int price
inline const std::string SpeedBuyVal = "SpeedBuyVal";      ///< N + this: int price
inline const std::string CapacityFull = "CapacityFull";    ///< N + this: string "True"
inline const std::string SpeedFull = "SpeedFull";          ///< N + this: string "True"
inline const std::string CapacityVal = "CapacityVal";      ///< N + this: int carry limit
inline const std::string SpeedVal = "SpeedVal";            ///< N + this: float walking speed
inline const std::string SkinPurchased = "Purchased";      ///< value stored under the skin number's key
inline const std::string Selected = "Selected";            ///< int, default 0: chosen skin
inline const std::string Skin = "Skin";                    ///< int, written, never read

/// A numbered family key: `n` in decimal followed by `word` ("3" + "Unlocked").
inline std::string numbered(int n, const std::string& word) { return std::to_string(n) + word; }
/// A scene family key: the scene's name followed by `word` (the store's carry limit is
/// "Velto-Store-Game Play" + "PlayerCapacity").
inline std::string ofScene(const std::string& sceneName, const std::string& word) { return sceneName + word; }
}  // namespace keys

/// Collider tags compared by trigger handlers.
namespace tags {
inline const std::string GroundTile = "GroundTile";   ///< a free hexa cell
inline const std::string Untagged = "Untagged";       ///< an occupied hexa cell, or no tag
inline const std::string Player = "Player";           ///< the avatar and every staff helper (carriers)
inline const std::string Customer = "Customer";
inline const std::string Shelf = "Shelf";
inline const std::string CustomerPoint = "CustomerPoint";
inline const std::string Exit = "Exit";
inline const std::string TrashBin = "TrashBin";
inline const std::string MoneyStackCollider = "MoneyStackCollider";
inline const std::string BuyPoint = "BuyPoint";
inline const std::string PlayerUpgrade = "PlayerUpgrade";
inline const std::string HelperSpawner = "HelperSpawner";
inline const std::string Shoes = "Shoes";             ///< tutorial floor markers, in their order
inline const std::string ShoesPut = "Shoes put";
inline const std::string Taible = "Taible";
inline const std::string MoneyMarker = "Money";
inline const std::string StorageShutterDoor = "StorageShutterDoor";
}  // namespace tags

/// Layers with a meaning of their own (the one the pointer's ray passes through is the
/// engine's, kIgnorePointerLayer).
namespace layers {
inline constexpr int PlacedStack = 15;                  ///< placed hexa stacks; the neighbour query looks only here
inline constexpr int Customers = 8;                     ///< store customers; they do not touch each other
}  // namespace layers

/// Scenes by build index and name.
namespace scenes {
inline constexpr int SplashIndex = 0;
inline constexpr int MainMenuIndex = 1;
inline constexpr int HexaGameIndex = 2;
inline constexpr int StoreIndex = 3;
inline constexpr const char* SplashName = "Splash";
inline constexpr const char* MainMenuName = "MainMenu";
inline constexpr const char* HexaGameName = "Hexa_Game";
inline constexpr const char* StoreName = "Velto-Store-Game Play";
}  // namespace scenes

}  // namespace velto::game
