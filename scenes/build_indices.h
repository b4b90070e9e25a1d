// Build indices and names of the app's scenes, in one place.
#pragma once

namespace velto::scenes {

inline constexpr int kSplashIndex = 0;
inline constexpr int kMainMenuIndex = 1;
inline constexpr int kHexaGameIndex = 2;
inline constexpr int kStoreIndex = 3;

inline constexpr const char* kHexaGameName = "Hexa_Game";
inline constexpr const char* kStoreName = "Velto-Store-Game Play";

/// Names of every scene in build order (those not built yet are absent from the registry).
const char* const* sceneNames();

}  // namespace velto::scenes
