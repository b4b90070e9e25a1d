/*
 * Hands out a static list of scene names that ends with nullptr, so callers need no count.
 */
#include "scenes/build_indices.h"

#include "game/shell/GameFacts.h"

namespace velto::scenes {

const char* const* sceneNames() {
  using namespace game::scenes;
  static const char* const names[] = {SplashName, MainMenuName, HexaGameName, StoreName, nullptr};
  return names;
}

}  // namespace velto::scenes
