// The app's scenes in build order (their names and indices are in game/shell/GameFacts.h).
#pragma once

namespace velto::scenes {

/// Names of every scene in build order (those not built yet are absent from the registry).
const char* const* sceneNames();

}  // namespace velto::scenes
