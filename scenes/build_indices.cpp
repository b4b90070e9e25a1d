#include "scenes/build_indices.h"

namespace velto::scenes {

const char* const* sceneNames() {
  static const char* const names[] = {"Splash", "MainMenu", kHexaGameName, kStoreName, nullptr};
  return names;
}

}  // namespace velto::scenes
