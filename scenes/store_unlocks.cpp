// Buy points: a priced spot per locked part of the store. What each one opens is built hidden
// by its own area's builder and found here by name.
#include "engine/physics.h"
#include "game/shell/GameFacts.h"
#include "scenes/store_game.h"
#include "scenes/store_values.h"

namespace velto::scenes::store {

void buildUnlocks(Engine& e, StoreScene& s) {
  GameObject* points = e.create("BuyPoints");
  for (const BuyPointSpec& spec : kBuyPoints) {
    GameObject* p = e.create("BuyPoint " + std::to_string(spec.srNo), points);
    p->tag = game::tags::BuyPoint;
    p->setPosition(spec.position);
    volume(p, {kBuyPointSize, 2, kBuyPointSize}, {0, 1, 0});
    GameObject* pad = box(e, "Pad", p, {0, 0.02f, 0}, {kBuyPointSize, 0.04f, kBuyPointSize}, kBuyPointColor, false);
    pad->get<MeshRenderer>()->castShadow = false;
    worldLabel(e, p, {0, 0.1f, 0}, std::to_string(spec.price), 48, Color::white());
    if (!s.named(spec.unlocks)) e.log.warning(std::string("store: buy point opens nothing named ") + spec.unlocks);
    s.buyPoints.push_back(p);
  }
}

}  // namespace velto::scenes::store
