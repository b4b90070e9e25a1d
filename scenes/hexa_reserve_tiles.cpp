#include "scenes/hexa_reserve_tiles.h"

#include "game/hexa_level/HexaLevelManager.h"

namespace velto::scenes::hexa {

std::string reserveCellName(int q, int r) { return "Reserve " + std::to_string(q) + "," + std::to_string(r); }

void buildReserveTiles(Engine& e, game::HexaLevelManager& manager) {
  GameObject* root = e.create("ReserveTiles");
  for (Axial a : kReserveCells) {
    // The same look and collider as a board cell, so drops, highlights and neighbour
    // boxes treat it as one.
    GameObject* c = buildCell(e, reserveCellName(a.q, a.r), root, cellPosition(a.q, a.r), manager.groundMat);
    c->setActive(false);  // hidden: no tag search, contact or drop sees it until revealed
    manager.tiles.push_back(c);
  }
}

}  // namespace velto::scenes::hexa
