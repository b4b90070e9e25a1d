// The hexa game's sound manager: same shape as AudioManager, but a missing clip stays silent.
#pragma once
#include "game/shell/AudioManager.h"

namespace velto::game {

class Hexa_AudioManager : public SoundManager<Hexa_AudioManager, false> {
  VELTO_CLASS(Hexa_AudioManager)
 public:
  static inline Ref<Hexa_AudioManager> Instance;
};

}  // namespace velto::game
