// The ad service object. Every scene builder calls addAdService; the first copy becomes
// the app's service and survives scene loads, later ones remove themselves.
#pragma once

namespace velto {
class Engine;
}

namespace velto::scenes {

void addAdService(Engine& e);

}  // namespace velto::scenes
