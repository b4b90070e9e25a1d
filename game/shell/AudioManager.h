// Sound managers: effects played by name, looping background music and a saved mute button.
// The menu and the store use AudioManager, the hexa game HexaAudioManager; both share one
// body and differ only in whether a missing clip is reported.
#pragma once
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/widgets.h"
#include "game/shell/GameFacts.h"
#include "game/shell/SingleInstance.h"

namespace velto::game {


/// The shared body; each manager is a single instance of its own class (Self::current()).
template <class Self, bool ReportMissingClip>
class SoundManager : public Behaviour<Self>, public SingleInstance<Self> {
 public:
  /// The named sound list; a clip's name is its lookup key.
  std::vector<AudioClip> audioClips;
  /// Effects: one at a time, a new one replaces the one playing.
  Ref<AudioSource> audioSource;
  /// Background music: the only source the mute button affects.
  Ref<AudioSource> bgAudioSource;
  bool soundToggle = true;
  /// Sprite names of the mute button's picture while sound is on / off.
  std::string audioOn;
  std::string audioOff;
  Ref<Image> audioBtnImage;

  void onCreate() override {
    Self* self = static_cast<Self*>(this);
    Self* holder = Self::current();
    if (holder && holder != self) {
      this->engine().destroy(this->owner());  // one manager per class; the first one stays
    } else {
      this->claimInstance();
    }
    // Even a manager that steps aside shows the saved state until it is removed.
    if (this->engine().prefs().hasKey(keys::Sound)) SoundToggle();
  }

  void Play(const std::string& name) {
    const AudioClip* found = nullptr;
    for (const AudioClip& c : audioClips)
      if (c.name == name) { found = &c; break; }
    if constexpr (ReportMissingClip)
      if (!found) this->engine().log.error(name + "  AudioClip Not Found");
    AudioSource* src = audioSource.get();
    if (!src) return;
    if (!found) {
      // Nothing to hear: the effect playing stops, as a restart with no clip would.
      src->clip = {};
      src->stop();
      return;
    }
    if (src->clip != *found) src->clip = *found;
    src->play();
  }

  void SoundToggle() {
    const bool wasOn = soundToggle;
    soundToggle = !wasOn;
    Prefs& prefs = this->engine().prefs();
    Image* img = audioBtnImage.get();
    AudioSource* bg = bgAudioSource.get();
    if (wasOn) {
      if (img) img->sprite = audioOff;
      if (bg) bg->mute = true;
      prefs.setString(keys::Sound, "");
    } else {
      if (img) img->sprite = audioOn;
      if (bg) bg->mute = false;
      prefs.deleteKey(keys::Sound);
    }
  }

  static void reflect(auto& c) {
    c.field("audioClips", as(&SoundManager::audioClips))
        .field("audioSource", as(&SoundManager::audioSource))
        .field("bgAudioSource", as(&SoundManager::bgAudioSource))
        .field("soundToggle", as(&SoundManager::soundToggle))
        .field("audioOn", as(&SoundManager::audioOn))
        .field("audioOff", as(&SoundManager::audioOff))
        .field("audioBtnImage", as(&SoundManager::audioBtnImage))
        .op("Play", as(&SoundManager::Play))
        .op("SoundToggle", as(&SoundManager::SoundToggle));
  }

 private:
  // The class table is keyed on Self; members declared here are reached through it.
  template <class M>
  static M Self::*as(M SoundManager::*m) { return static_cast<M Self::*>(m); }
};

/// The main menu's and the store game's sound manager; a missing clip is an error line.
class AudioManager : public SoundManager<AudioManager, true> {
  VELTO_CLASS(AudioManager)
};

}  // namespace velto::game
