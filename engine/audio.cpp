/*
 * Updates the source's flag, reports each sound it starts as an event when something listens, and
 * hands the audible work to the plugged-in back-end if there is one.
 */
#include "engine/audio.h"

#include <nlohmann/json.hpp>

#include "engine/engine.h"

namespace velto {

// --- Audio -----------------------------------------------------------------------------------

void AudioSource::play() {
  Engine& e = engine();
  isPlaying = true;
  if (e.hasEventListeners()) e.emit({{"event", "sound"}, {"manager", owner()->name}, {"name", clip.name}});
  if (e.audio) e.audio->play(*this, clip, false);
}

void AudioSource::stop() {
  if (!isPlaying) return;
  isPlaying = false;
  // There may be no current engine here, so the pointer is tested first.
  Engine* e = Engine::current();
  if (e && e->audio) e->audio->stop(*this);
}

void AudioSource::playOneShot(const AudioClip& c) {
  Engine& e = engine();
  if (e.hasEventListeners()) e.emit({{"event", "sound"}, {"manager", owner()->name}, {"name", c.name}});
  if (e.audio) e.audio->play(*this, c, true);
}

}  // namespace velto
