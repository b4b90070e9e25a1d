/*
 * Each frame the registered watcher compares the network state with the panel's own active flag
 * and acts only when they disagree, so the panel itself remembers the last state. A later copy
 * hands its panel spot to the running watcher, then destroys its own object.
 */
#include "game/shell/ConnectivityWatcher.h"

#include "engine/device.h"
#include "engine/log.h"
#include "engine/widgets.h"
#include "game/shell/HexaAudioManager.h"

namespace velto::game {

void ConnectivityWatcher::onCreate() {
  ConnectivityWatcher* running = current();
  if (running && running != this) {
    running->placePanel(panelAnchor, panelPosition);  // the new scene's free spot
    engine().destroy(owner());
  } else {
    claimInstance();
  }
  engine().dontDestroyOnLoad(owner());
}

void ConnectivityWatcher::placePanel(Vec2 anchor, Vec2 position) {
  // Stored before the panel is looked up, so the fields hold the new spot even when there is no
  // panel to move.
  panelAnchor = anchor;
  panelPosition = position;
  GameObject* panel = noInternetPanel.get();
  auto* rt = panel ? panel->get<RectTransform>() : nullptr;
  if (!rt) return;
  rt->anchorMin = rt->anchorMax = anchor;
  rt->anchoredPosition = position;
}

void ConnectivityWatcher::Oru_CheckInternetConnection() {
  // A copy runs one more frame before it is removed; only the registered watcher reports.
  if (current() != this) return;
  GameObject* panel = noInternetPanel.get();
  if (!panel) return;
  const bool reachable = engine().device.network != Reachability::None;
  if (reachable && panel->activeSelf()) {
    panel->setActive(false);
  } else if (!reachable && !panel->activeSelf()) {
    engine().log.debug("No internet connection.");
    panel->setActive(true);
    if (auto* audio = HexaAudioManager::current()) audio->Play("WifiError");
  }
}

}  // namespace velto::game
