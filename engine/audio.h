// Sound: named clips, the sources that play them and the back-end the front-end plugs in.
// Headless runs report sounds as events.
#pragma once
#include <string>
#include <vector>

#include "engine/registry.h"

namespace velto {

/// A named sound. The data is generated or loaded by the audio back-end from the name.
struct AudioClip {
  std::string name;
  bool operator==(const AudioClip&) const = default;
};

class AudioSource : public Behaviour<AudioSource> {
  VELTO_CLASS(AudioSource)
 public:
  /// What play() plays.
  AudioClip clip;
  bool loop = false;
  /// Silences the source without stopping it.
  bool mute = false;
  /// Linear gain in [0, 1].
  float volume = 1;
  bool playOnCreate = false;
  /// Set by play(), cleared by stop() (a one-shot clip does not change it).
  bool isPlaying = false;

  /// Plays `clip` from the start (stopping what this source played before).
  void play();
  /// Stops what play() started.
  void stop();
  /// Plays a clip over whatever the source plays.
  void playOneShot(const AudioClip& c);
  void onCreate() override { if (playOnCreate) play(); }
  void onDisable() override { stop(); }
  static void reflect(auto& c) {
    c.field("clip", &AudioSource::clip).field("loop", &AudioSource::loop).field("mute", &AudioSource::mute)
     .field("isPlaying", &AudioSource::isPlaying);
  }
};

/// What the front-end plugs in to make sound; headless runs use none.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void play(const AudioSource& src, const AudioClip& clip, bool oneShot) = 0;
  virtual void stop(const AudioSource& src) = 0;
  /// Called once per frame so the back-end can follow mute and volume changes.
  virtual void update(const std::vector<AudioSource*>& sources) { (void)sources; }
};

}  // namespace velto
