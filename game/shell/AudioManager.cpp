#include "game/shell/AudioManager.h"

namespace velto::game {

// Compiled once here so the shared body is checked even before a scene uses it.
template class SoundManager<AudioManager, true>;

}  // namespace velto::game
