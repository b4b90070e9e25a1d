#include "scenes/internet_watcher.h"

#include "game/shell/Oru_InternetManager.h"
#include "scenes/shell_style.h"

namespace velto::scenes {

namespace {
// Above every scene's own interface.
constexpr int kPanelSortOrder = 100;
}  // namespace

void addInternetWatcher(Engine& e) {
  using namespace shell;
  GameObject* root = e.create(kInternetWatcherName);
  auto* watcher = root->add<game::Oru_InternetManager>();
  // The panel is a card over the middle of the screen. It takes no presses: losing the
  // network pauses nothing, so the game below stays playable.
  GameObject* c = canvas(e, "Canvas", kPanelSortOrder, root);
  GameObject* panel = ui::rect(e, "NoInternetPanel", c, {0.5f, 0.5f}, {0, 275}, {470, 130});
  ui::image(panel, kBarBack);
  ui::image(ui::rect(e, "WifiIcon", panel, {0, 0.5f}, {66, 0}, {64, 64}), kOrange, "icon/wifi");
  ui::label(e, "Title", panel, {0.5f, 0.5f}, {56, 22}, {330, 44}, "No internet connection", 26, kWhite);
  ui::label(e, "Hint", panel, {0.5f, 0.5f}, {56, -24}, {330, 40}, "Videos need a connection", 22,
            Color::rgb(220, 224, 240));
  panel->setActive(false);
  watcher->noInternetPanel = panel;
}

}  // namespace velto::scenes
