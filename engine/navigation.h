// Navigation agents on a walkable mesh (Recast/Detour, DetourCrowd).
#pragma once
#include <memory>

#include "engine/registry.h"

namespace velto {

class Engine;

class Navigation {
 public:
  explicit Navigation(Engine& e);
  ~Navigation();
  /// Builds the walkable mesh of the scene that just started.
  void sceneStarted();
  /// Moves every agent by the frame's scaled delta (engine, once per frame).
  void update(float dt);
  /// Forgets the mesh and every agent (scene unload).
  void reset();

  struct Impl;

 private:
  Engine& engine_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velto
