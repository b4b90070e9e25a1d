// The hexa scene's level manager, sound manager and interface (panels, labels, buttons).
#pragma once
#include "engine/engine.h"

namespace velto::game { class Hexa_GameManager; }

namespace velto::scenes {

/// Adds the interface, the sound manager and the rest of the level manager's scene values
/// to `manager` (the board builder has created it and set its ground materials).
void buildHexaUi(Engine& e, game::Hexa_GameManager& manager);

}  // namespace velto::scenes
