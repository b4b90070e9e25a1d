// The hexa level manager. (Minimal form: the board's members only; the level flow fills in.)
#pragma once
#include "engine/engine.h"

namespace velto::game {

// Publishes itself through a static reference and holds plain play state that reflection exposes
// by name; both report calls have empty bodies, so calling them changes nothing here.
class Hexa_GameManager : public Behaviour<Hexa_GameManager> {
 public:
  static inline Ref<Hexa_GameManager> instance;

  Ref<GameObject> Alltool;
  Ref<GameObject> Hit;
  MaterialPtr selectedGroundMat;
  MaterialPtr groundMat;
  float incrementAmount = 0;
  bool Startgame = true;
  int textureCount = 0;
  bool isHammer = false;

  // The object created last takes over the reference, which is empty until the first creation.
  void onCreate() override { instance = this; }
  void Oru_IncreaseLevelSlider() {}
  void Oru_Retry() {}

  static void reflect(ClassBuilder<Hexa_GameManager>& c) {
    // The two ground materials are left out of this table, so they are set from code.
    c.field("Alltool", &Hexa_GameManager::Alltool)
        .field("Hit", &Hexa_GameManager::Hit)
        .field("incrementAmount", &Hexa_GameManager::incrementAmount)
        .field("Startgame", &Hexa_GameManager::Startgame)
        .field("textureCount", &Hexa_GameManager::textureCount)
        .field("isHammer", &Hexa_GameManager::isHammer)
        .op("Oru_IncreaseLevelSlider", &Hexa_GameManager::Oru_IncreaseLevelSlider)
        .op("Oru_Retry", &Hexa_GameManager::Oru_Retry);
  }
};

}  // namespace velto::game
