// The hexa game's sound manager: same shape as AudioManager, but a missing clip stays silent.
#pragma once
#include "game/shell/AudioManager.h"

namespace velto::game {

class HexaAudioManager : public SoundManager<HexaAudioManager, false> {
  VELTO_CLASS_NAMED(HexaAudioManager, "Hexa_AudioManager")
};

}  // namespace velto::game
