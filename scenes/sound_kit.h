// The two sources every sound manager plays through, built the same way in each scene.
#pragma once
#include <string>

#include "engine/audio.h"
#include "engine/engine.h"

namespace velto::scenes {

struct SoundSources {
  AudioSource* effects = nullptr;  ///< one-shot effects, on the manager's object
  AudioSource* music = nullptr;    ///< looping music on the child "BackgroundMusic"
};

/// Adds the effects source to `obj` and a child "BackgroundMusic" playing `musicClip` in a loop
/// from the scene's start.
inline SoundSources soundSources(Engine& e, GameObject* obj, std::string musicClip) {
  SoundSources s;
  s.effects = obj->add<AudioSource>();
  GameObject* musicObj = e.create("BackgroundMusic", obj);
  s.music = musicObj->add<AudioSource>();
  s.music->clip = {std::move(musicClip)};
  s.music->loop = true;
  s.music->playOnCreate = true;
  return s;
}

}  // namespace velto::scenes
