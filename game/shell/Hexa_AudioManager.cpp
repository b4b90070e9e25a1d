/*
 * Explicitly instantiates the shared sound manager template for Hexa_AudioManager here.
 */
#include "game/shell/Hexa_AudioManager.h"

namespace velto::game {

template class SoundManager<Hexa_AudioManager, false>;

}  // namespace velto::game
