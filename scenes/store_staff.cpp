// Staff and screen-level pieces: the helper stations (each opened by a buy point) and the
// carry-limit upgrade spot.
#include "engine/physics.h"
#include "game/shell/GameFacts.h"
#include "scenes/store_game.h"
#include "scenes/store_values.h"

namespace velto::scenes::store {

void buildStaff(Engine& e, StoreScene& s) {
  for (size_t i = 0; i < kHelperStations.size(); ++i) {
    GameObject* st = e.create("HelperStation " + std::to_string(i + 1));
    st->tag = game::tags::HelperSpawner;
    st->setPosition(kHelperStations[i]);
    volume(st, {kBuyPointSize, 2, kBuyPointSize}, {0, 1, 0});
    GameObject* pad = box(e, "Pad", st, {0, 0.02f, 0}, {kBuyPointSize, 0.04f, kBuyPointSize},
                          Color::rgb(120, 190, 250), false);
    pad->get<MeshRenderer>()->castShadow = false;
    GameObject* spawn = e.create("HelperSpawnPoint", st);
    spawn->setLocalPosition({-1.6f, 0, 0});
    s.helperStations.push_back(st);
    s.all.push_back(st);
    st->setActive(false);
  }

  GameObject* up = e.create("PlayerUpgrade");
  up->tag = game::tags::PlayerUpgrade;
  up->setPosition(kPlayerUpgradePosition);
  volume(up, {kBuyPointSize, 2, kBuyPointSize}, {0, 1, 0});
  GameObject* pad = box(e, "Pad", up, {0, 0.02f, 0}, {kBuyPointSize, 0.04f, kBuyPointSize},
                        Color::rgb(160, 120, 240), false);
  pad->get<MeshRenderer>()->castShadow = false;
  s.playerUpgrade = up;
}

}  // namespace velto::scenes::store
