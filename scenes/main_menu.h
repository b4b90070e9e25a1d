// The main menu scene (build index 1): both games behind a loading screen, coins for
// rewarded videos, the mute button, and a quick start of the hexa game behind a
// five-second loading bar.
#pragma once

namespace velto::scenes::main_menu {

/// Looping menu music and the click of every menu button.
inline constexpr const char* kMusicClip = "Music";
inline constexpr const char* kClickClip = "Button_click";
/// Mute button pictures.
inline constexpr const char* kSoundOnSprite = "icon/sound_on";
inline constexpr const char* kSoundOffSprite = "icon/sound_off";

}  // namespace velto::scenes::main_menu
