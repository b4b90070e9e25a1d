// The hexa scene's sound manager. (Minimal form; the sound-manager work fills it in.)
#pragma once
#include "engine/engine.h"

namespace velto::game {

class Hexa_AudioManager : public Behaviour<Hexa_AudioManager> {
 public:
  static inline Ref<Hexa_AudioManager> Instance;
  std::vector<AudioClip> audioClips;
  Ref<AudioSource> audioSource;

  void onCreate() override { Instance = this; }
  void Play(std::string name) {
    for (auto& c : audioClips)
      if (c.name == name)
        if (auto* s = audioSource.get()) { s->clip = c; s->play(); }
  }
  static void reflect(ClassBuilder<Hexa_AudioManager>& c) {
    c.field("audioClips", &Hexa_AudioManager::audioClips).op("Play", &Hexa_AudioManager::Play);
  }
};

}  // namespace velto::game
