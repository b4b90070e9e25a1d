#include "scenes/hexa_reserve_tiles.h"

#include "engine/physics.h"
#include "game/hexa_level/Hexa_GameManager.h"

namespace velto::scenes::hexa {

std::string reserveCellName(int q, int r) { return "Reserve " + std::to_string(q) + "," + std::to_string(r); }

void buildReserveTiles(Engine& e, game::Hexa_GameManager& manager) {
  GameObject* root = e.create("ReserveTiles");
  for (Axial a : kReserveCells) {
    // The same look and collider as a board cell, so drops, highlights and neighbour
    // boxes treat it as one.
    GameObject* c = e.create(reserveCellName(a.q, a.r), root);
    c->tag = "GroundTile";
    c->setLayer(kIgnorePointerLayer);  // its tall contact pole must not catch taps meant for stacks
    c->setPosition(cellPosition(a.q, a.r));
    auto* mr = c->add<MeshRenderer>();
    mr->mesh = MeshKind::HexPrism;
    mr->size = {kCellCornerRadius, kCellHeight, kCellCornerRadius};
    mr->setSharedMaterial(manager.groundMat);
    auto* col = c->add<Collider>();
    col->shape = ColliderShape::Capsule;
    col->radius = kCellColliderRadius;
    col->height = kCellColliderTop;
    col->center = {0, kCellColliderTop * 0.5f, 0};
    c->setActive(false);  // hidden: no tag search, contact or drop sees it until revealed
    manager.tiles.push_back(c);
  }
}

}  // namespace velto::scenes::hexa
