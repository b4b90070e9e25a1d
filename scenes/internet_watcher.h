// The connectivity watcher's object with its no-internet panel. Every scene that may come
// first calls addInternetWatcher; the first copy stays for the run, later ones remove themselves.
#pragma once

#include "engine/math.h"

namespace velto {
class Engine;
}

namespace velto::scenes {

/// Name of the watcher's object; it lives at "DontDestroy/InternetManager" once it survives.
inline constexpr const char* kInternetWatcherName = "InternetManager";

/// Where a scene wants the no-internet panel: a spot its own interface leaves free (the
/// panel is kNoInternetPanelSize, `position` is its centre from `anchor`).
struct OfflineSpot {
  Vec2 anchor;
  Vec2 position;
};
/// Size of the no-internet panel, canvas pixels.
inline constexpr Vec2 kNoInternetPanelSize{380, 44};

/// Adds the watcher with the scene's spot for the panel; a later scene's copy hands its spot
/// to the watcher that stays.
void addInternetWatcher(Engine& e, OfflineSpot spot);

}  // namespace velto::scenes
