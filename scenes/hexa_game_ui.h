// The hexa scene's level manager, sound manager and interface (panels, labels, buttons).
#pragma once
#include "engine/engine.h"

namespace velto::game { class HexaLevelManager; }

namespace velto::scenes {

/// Adds the interface, the sound manager and the rest of the level manager's scene values
/// to `manager` (the board builder has created it and set its ground materials).
void buildHexaUi(Engine& e, game::HexaLevelManager& manager);

}  // namespace velto::scenes
