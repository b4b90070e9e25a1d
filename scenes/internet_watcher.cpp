#include "scenes/internet_watcher.h"

#include "game/shell/ConnectivityWatcher.h"
#include "scenes/shell_style.h"

namespace velto::scenes {

namespace {
// Below each scene's own canvases: the panel sits in a spot the scene's interface leaves
// free, and the scene's panels and windows cover it like the rest of the game.
constexpr int kPanelSortOrder = -10;
constexpr Color kPanelColor = Color::rgb(52, 56, 84);  // opaque: nothing shows through
}  // namespace

void addInternetWatcher(Engine& e, OfflineSpot spot) {
  using namespace shell;
  GameObject* root = e.create(kInternetWatcherName);
  auto* watcher = root->add<game::ConnectivityWatcher>();
  watcher->panelAnchor = spot.anchor;
  watcher->panelPosition = spot.position;
  // It takes no presses: losing the network pauses nothing, so the game stays playable.
  GameObject* c = canvas(e, "Canvas", kPanelSortOrder, root);
  GameObject* panel = ui::rect(e, "NoInternetPanel", c, spot.anchor, spot.position, kNoInternetPanelSize);
  ui::image(panel, kPanelColor, "pill");
  ui::image(ui::rect(e, "WifiIcon", panel, {0, 0.5f}, {40, 0}, {32, 32}), kOrange, "icon/wifi");
  ui::label(e, "Title", panel, {0.5f, 0.5f}, {22, 0}, {300, 36}, "No internet connection", 22, kWhite);
  panel->setActive(false);
  watcher->noInternetPanel = panel;
}

}  // namespace velto::scenes
