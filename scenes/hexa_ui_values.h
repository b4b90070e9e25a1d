// Scene values of the hexa game's interface and sound manager, in one place.
#pragma once
#include <array>

#include "scenes/internet_watcher.h"

namespace velto::scenes::hexa_ui {

/// Seconds one animated fill of the progress bar takes.
inline constexpr float kSliderIncreaseTime = 0.5f;
/// Win and retry panels start this small and grow to full size.
inline constexpr float kPanelStartScale = 0.3f;

/// Starting coin prices of the hammer and of a reserve tile (each coin purchase adds 50).
inline constexpr int kHammerPrice = 50;
inline constexpr int kTilePrice = 50;

/// Mute button pictures (sprite names the renderer draws).
inline constexpr const char* kSoundOnSprite = "icon/sound_on";
inline constexpr const char* kSoundOffSprite = "icon/sound_off";

/// Every effect this scene plays by name, and the looping background music.
inline constexpr std::array<const char*, 7> kEffectClips = {"Click", "Win", "Retry", "TilePlace",
                                                            "TileDestroy", "WifiError", "Buy"};
inline constexpr const char* kMusicClip = "Hexa_Music";

/// The no-internet panel's spot: between the booster bar and the offer tray's front face,
/// where nothing rests (the result panels, drawn above it, cover it while they show).
inline constexpr OfflineSpot kOfflineSpot{{0.5f, 0}, {0, 143}};

}  // namespace velto::scenes::hexa_ui
