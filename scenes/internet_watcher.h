// The connectivity watcher's object with its no-internet panel. Every scene that may come
// first calls addInternetWatcher; the first copy stays for the run, later ones remove themselves.
#pragma once

namespace velto {
class Engine;
}

namespace velto::scenes {

/// Name of the watcher's object; it lives at "DontDestroy/InternetManager" once it survives.
inline constexpr const char* kInternetWatcherName = "InternetManager";

void addInternetWatcher(Engine& e);

}  // namespace velto::scenes
