// The connectivity watcher: a no-internet panel shown whenever the device has no network,
// hidden again when it returns, with the "WifiError" sound once per loss. One watcher lives
// for the whole run; copies brought by later scenes remove themselves.
#pragma once
#include "engine/engine.h"

namespace velto::game {

class Oru_InternetManager : public Behaviour<Oru_InternetManager> {
  VELTO_CLASS(Oru_InternetManager)
 public:
  /// The registered watcher.
  static inline Ref<Oru_InternetManager> Instance;
  /// The panel shown while offline; a child of the watcher's object so that it lasts too.
  Ref<GameObject> noInternetPanel;

  void onCreate() override;
  void onUpdate() override { Oru_CheckInternetConnection(); }
  void Oru_CheckInternetConnection();

  static void reflect(ClassBuilder<Oru_InternetManager>& c) {
    c.readout("Instance", [](const Oru_InternetManager&) { return Instance; })
        .field("noInternetPanel", &Oru_InternetManager::noInternetPanel)
        .op("Oru_CheckInternetConnection", &Oru_InternetManager::Oru_CheckInternetConnection);
  }
};

}  // namespace velto::game
