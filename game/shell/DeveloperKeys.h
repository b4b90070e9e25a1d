// Developer keys several behaviours answer. Each behaviour still tests its own keys in its
// own frame step; the effect of a key is written once here.
#pragma once
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/prefs.h"

namespace velto::game {

/// R pressed this frame: load the active scene again by its build index.
inline void reloadOnKeyR(Engine& e) {
  if (e.input.keyDown("R")) e.loadScene(e.activeSceneIndex());
}

/// P pressed this frame: delete every saved key.
inline void deleteSavesOnKeyP(Engine& e) {
  if (e.input.keyDown("P")) e.prefs().deleteAll();
}

}  // namespace velto::game
