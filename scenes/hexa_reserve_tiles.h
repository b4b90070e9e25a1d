// The hexa scene's reserve tiles: extra ground cells just outside the board, hidden until
// the add-tile booster reveals one. Once shown each is an ordinary free cell: tagged
// "GroundTile", built like the board's cells, one spacing from its board neighbours.
#pragma once
#include <array>

#include "engine/engine.h"
#include "scenes/hexa_game.h"

namespace velto::game { class HexaLevelManager; }

namespace velto::scenes::hexa {

/// Reserve cells (axial q, r) on the ring just outside the board, along its far edge where
/// the camera sees them whole and no interface element covers them; each touches two board
/// cells, so a stack on it has neighbours to match with.
inline constexpr std::array<Axial, 3> kReserveCells{{{-2, 4}, {1, 3}, {3, 1}}};

/// Object name of the reserve cell at (q, r): "Reserve q,r" (under the root "ReserveTiles").
std::string reserveCellName(int q, int r);

/// Builds the hidden reserve cells and hands them to the manager's `tiles`.
void buildReserveTiles(Engine& e, game::HexaLevelManager& manager);

}  // namespace velto::scenes::hexa
