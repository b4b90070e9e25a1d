/*
 * Explicitly instantiates the shared sound manager template for HexaAudioManager here.
 */
#include "game/shell/HexaAudioManager.h"

namespace velto::game {

template class SoundManager<HexaAudioManager, false>;

}  // namespace velto::game
