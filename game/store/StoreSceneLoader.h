// A trigger in the store that opens another scene, by build index, when the avatar walks in.
#pragma once
#include "engine/engine.h"

namespace velto::game {

class StoreSceneLoader : public Behaviour<StoreSceneLoader> {
  VELTO_CLASS(StoreSceneLoader)
 public:
  /// Build index of the scene to open.
  int sceneIndex = 1;

  void LoadScene() { engine().loadScene(sceneIndex); }

  static void reflect(auto& c) {
    c.field("sceneIndex", &StoreSceneLoader::sceneIndex).op("LoadScene", &StoreSceneLoader::LoadScene);
  }
};

}  // namespace velto::game
