// Buy points: a priced spot per locked part of the store, opened in a chain (each area brings
// its next points along); while a point stands, the floor it guards is kept off the walkable
// mesh, so customers keep out until the area appears. Also the carry-limit upgrade window on
// the upgrade spot, and the mat that leaves for the main menu.
#include "engine/animation.h"
#include "engine/log.h"
#include "engine/navigation.h"
#include "engine/physics.h"
#include "engine/rendering.h"
#include "engine/widgets.h"
#include "game/shell/GameFacts.h"
#include "game/store/BuyPoint.h"
#include "game/shell/CoinsManager.h"
#include "game/staff/CustomerSpawner.h"
#include "game/store/Player.h"
#include "game/store/PlayerUpgrade.h"
#include "game/store/StoreSceneLoader.h"
#include "scenes/store_game.h"
#include "scenes/store_values.h"
#include "scenes/ui_kit.h"

namespace velto::scenes::store {

namespace {

// Builds one point and everything that goes with it as children of the point: pad, price label,
// closed floor and burst. So removing or hiding the point takes the floor barrier along. `guarded`
// may be null when the name lookup failed; it is stored as it comes.
GameObject* buildBuyPoint(Engine& e, const BuyPointLayout& layout, GameObject* parent, GameObject* guarded) {
  GameObject* p = e.create("BuyPoint " + std::to_string(layout.srNo), parent);
  p->tag = game::tags::BuyPoint;
  // A world position, so a point parented to an area still stands at its table coordinates.
  p->setPosition(layout.position);
  volume(p, {kBuyPointSize, 2, kBuyPointSize}, {0, 1, 0});
  GameObject* pad = box(e, "Pad", p, {0, 0.02f, 0}, {kBuyPointSize, 0.04f, kBuyPointSize}, kBuyPointColor, false);
  pad->get<MeshRenderer>()->castShadow = false;
  worldLabel(e, p, {0, 0.1f, 0}, std::to_string(layout.price), kPriceLabelSize, Color::white());
  // Zero size means nothing to close off, as for points 2, 4 and 6, which then get neither stripes
  // nor obstacle.
  if (layout.closedSize.x > 0) {
    // Taped-off floor: the avatar may cross it, customers' paths may not.
    GameObject* closed = e.create("ClosedFloor", p);
    // The centre's own y is not used; the stripes lie just above the floor so the two surfaces do
    // not coincide.
    closed->setPosition({layout.closedCenter.x, 0.012f, layout.closedCenter.z});
    auto* mr = closed->add<MeshRenderer>();
    mr->size = {layout.closedSize.x, 0.01f, layout.closedSize.z};
    mr->castShadow = false;
    mr->setSharedMaterial(makeMaterial(kClosedFloorColor, "tile/stripes"));
    auto* obstacle = closed->add<NavObstacle>();
    obstacle->size = layout.closedSize;
    // The obstacle is lifted by half its height so that it rises from the floor. Point 1 has
    // height 2, so its centre goes up by 1, and it covers z from -5.0 to 3.9 (-0.55 plus or minus
    // 4.45).
    obstacle->center = {0, layout.closedSize.y * 0.5f, 0};
  }
  GameObject* burst = e.create("UnlockBurst", p);
  burst->setLocalPosition({0, 0.5f, 0});
  auto* ps = burst->add<ParticleSystem>();
  ps->color = kUnlockBurstColor;
  ps->burstCount = kUnlockBurstCount;
  // Kept inactive so the burst does not show while the point is still for sale.
  burst->setActive(false);

  auto* bp = p->add<game::BuyPoint>();
  bp->srNo = layout.srNo;
  bp->purchaseAmount = layout.price;
  bp->objectToUnlock = guarded;
  return p;
}

// Needs `s.player` to be set already: it is read for the price and receives the widgets it updates
// later. The "MAX" plate has the same place and size as the buy button, so one can stand in for
// the other.
void buildUpgradeWindow(Engine& e, StoreScene& s) {
  game::Player* player = s.player;
  GameObject* win = ui::rect(e, "UpgradeWindow", s.canvas, {0.5f, 0.5f}, {0, 140}, kUpgradeWindowSize);
  ui::image(win, kWindowColor)->raycastTarget = true;  // a touch on the window is not a step
  ui::label(e, "Title", win, {0.5f, 1}, {0, -44}, {360, 50}, "CARRY LIMIT", 34, Color::white());
  ui::label(e, "Hint", win, {0.5f, 1}, {0, -92}, {360, 40}, "+1 good on your pile", 24,
            Color::rgb(200, 210, 240));
  // The empty caption keeps ui::button from adding its own label; the coin and price below take
  // its place. The operation is bound by name, so the string has to follow any rename of the
  // player's method.
  Button* btn = ui::button(e, "UpgradeButton", win, {0.5f, 0}, {0, 80}, {240, 84}, "", kUpgradeButtonColor,
                           player, "IncreasePlayerCapacity");
  ui::image(ui::rect(e, "CoinIcon", &btn->gameObject(), {0, 0.5f}, {44, 0}, {44, 44}), Color::white(), "icon/coin");
  Text* price = ui::label(e, "Price", &btn->gameObject(), {0.5f, 0.5f}, {20, 0}, {160, 70},
                          std::to_string(player->playerCapacityBuyAmount), 36, Color::white());
  GameObject* full = ui::rect(e, "CapacityFull", win, {0.5f, 0}, {0, 80}, {240, 84});
  ui::image(full, Color::rgb(120, 120, 140));
  ui::label(e, "Label", full, ui::kCentre, {0, 0}, {240, 84}, "MAX", 36, Color::white());
  full->setActive(false);
  player->playerCapaciyText = price;
  player->capacityFull = full;
  player->buyCapacityBtn = &btn->gameObject();
  win->setActive(false);

  // The close button calls the spot's component, so it can be added only when there is a spot.
  if (GameObject* spot = s.playerUpgrade) {
    auto* upgrade = spot->add<game::PlayerUpgrade>();
    upgrade->window = win;
    // With its centre 36 pixels in from the corner and a size of 52, the button leaves a 10 pixel
    // margin (36 - 26).
    ui::button(e, "CloseButton", win, {1, 1}, kWindowCloseOffset, {kWindowCloseSize, kWindowCloseSize}, "X",
               kUiOrange, upgrade, "CloseWindow");
    worldLabel(e, spot, {0, 0.1f, 0}, "UPGRADE", kFloorLabelSize, Color::white());
  }
}

void buildMenuMat(Engine& e) {
  GameObject* mat = e.create("MenuMat");
  mat->setPosition(kMenuMatPosition);
  volume(mat, {kMenuMatSize.x, 2, kMenuMatSize.z}, {0, 1, 0});
  GameObject* pad = box(e, "Pad", mat, {0, 0.02f, 0}, kMenuMatSize, kMenuMatColor, false);
  pad->get<MeshRenderer>()->castShadow = false;
  worldLabel(e, mat, {0, 0.1f, 0}, "MENU", kFloorLabelSize, Color::white());
  mat->add<game::StoreSceneLoader>()->sceneIndex = game::scenes::MainMenuIndex;
}

}  // namespace

// The areas, rooms and stations named in kBuyPoints must already be registered in the scene,
// because both the guarded object and the parent are looked up by name here. A failed lookup is
// logged and the build goes on.
void buildUnlocks(Engine& e, StoreScene& s) {
  GameObject* points = e.create("BuyPoints");
  for (const BuyPointLayout& layout : kBuyPoints) {
    GameObject* guarded = s.named(layout.unlocks);
    if (!guarded) e.log.warning(std::string("store: buy point opens nothing named ") + layout.unlocks);
    GameObject* parent = points;
    if (layout.shownBy) {
      parent = s.named(layout.shownBy);
      // Without its area the point goes under the common root, where it is no longer tied to that
      // area being shown.
      if (!parent) {
        e.log.warning(std::string("store: no area named ") + layout.shownBy + " to bring a buy point");
        parent = points;
      }
    }
    GameObject* point = buildBuyPoint(e, layout, parent, guarded);
    // Both the spawner object and its component are optional; if either is absent, the point's
    // spawner list gets no entry from here.
    if (s.customerSpawner)
      if (auto* spawner = s.customerSpawner->get<game::CustomerSpawner>())
        point->get<game::BuyPoint>()->customerSpawners.push_back(spawner);
    s.buyPoints.push_back(point);
  }
  buildUpgradeWindow(e, s);
  buildMenuMat(e);
}

}  // namespace velto::scenes::store
