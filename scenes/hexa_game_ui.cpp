#include "scenes/hexa_game_ui.h"

#include "game/hexa_level/Hexa_GameManager.h"
#include "game/shell/Hexa_AudioManager.h"

namespace velto::scenes {

void buildHexaUi(Engine& e, game::Hexa_GameManager& manager) {
  (void)manager;
  GameObject* audio = e.create("Hexa_AudioManager");
  auto* src = audio->add<AudioSource>();
  auto* am = audio->add<game::Hexa_AudioManager>();
  am->audioSource = src;
  for (const char* n : {"Click", "Win", "Retry", "TilePlace", "TileDestroy", "WifiError", "Buy"}) am->audioClips.push_back({n});
}

}  // namespace velto::scenes
