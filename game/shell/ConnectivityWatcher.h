// The connectivity watcher: a no-internet panel shown whenever the device has no network,
// hidden again when it returns, with the "WifiError" sound once per loss. One watcher lives
// for the whole run; copies brought by later scenes remove themselves.
#pragma once
#include "engine/engine.h"
#include "game/shell/SingleInstance.h"

namespace velto::game {

class ConnectivityWatcher : public Behaviour<ConnectivityWatcher>, public SingleInstance<ConnectivityWatcher> {
  VELTO_CLASS_NAMED(ConnectivityWatcher, "Oru_InternetManager")
 public:
  /// The panel shown while offline; a child of the watcher's object so that it lasts too.
  Ref<GameObject> noInternetPanel;
  /// Where this scene wants the panel (anchor, and the panel's centre from it in canvas
  /// pixels): a spot its interface leaves free. A later scene's copy hands its spot over.
  Vec2 panelAnchor{0.5f, 0};
  Vec2 panelPosition{0, 34};

  void onCreate() override;
  void onUpdate() override { Oru_CheckInternetConnection(); }
  void Oru_CheckInternetConnection();
  /// Moves the panel to the spot a scene asked for.
  void placePanel(Vec2 anchor, Vec2 position);

  static void reflect(auto& c) {
    c.readout("Instance", [](const ConnectivityWatcher&) { return Ref<ConnectivityWatcher>(current()); })
        .field("noInternetPanel", &ConnectivityWatcher::noInternetPanel)
        .field("panelAnchor", &ConnectivityWatcher::panelAnchor)
        .field("panelPosition", &ConnectivityWatcher::panelPosition)
        .op("Oru_CheckInternetConnection", &ConnectivityWatcher::Oru_CheckInternetConnection);
  }
};

}  // namespace velto::game
