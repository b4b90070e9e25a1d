// Sound through SDL2_mixer. Every clip is synthesised the first time it plays, from the score
// the scenes registered under its name (engine/sounds.h); each audio source owns at most one
// effect channel plus any one-shots it started.
#include <SDL.h>
#include <SDL_mixer.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "app/frontend/frontend_internal.h"
#include "engine/audio.h"
#include "engine/log.h"
#include "engine/sounds.h"

namespace velto::fe {

namespace {

constexpr int kRate = 44100;

/// A mono float buffer turned into interleaved stereo 16-bit at the end.
struct Synth {
  std::vector<float> s;
  void ensure(double seconds) {
    // Only ever grows the buffer, and new samples are silent. Notes and noise add into it, so
    // events may overlap and come in any order.
    size_t n = static_cast<size_t>(seconds * kRate);
    if (s.size() < n) s.resize(n, 0.0f);
  }
  /// One note: frequency sweep f0 -> f1, waveform mix, attack and exponential decay.
  void note(double start, double dur, double f0, double f1, double amp, double decay, int wave = 0, double attack = 0.004) {
    ensure(start + dur);
    double phase = 0;
    size_t a = static_cast<size_t>(start * kRate), n = static_cast<size_t>(dur * kRate);
    for (size_t i = 0; i < n; ++i) {
      double t = static_cast<double>(i) / kRate, k = static_cast<double>(i) / n;
      double f = f0 + (f1 - f0) * k;
      // The phase is summed step by step from the current frequency. Working it out as frequency
      // times time would bend the pitch of a sweep wrongly, because the changing frequency would
      // also apply to the time already past.
      phase += 2 * M_PI * f / kRate;
      double v;
      switch (wave) {
        case 1: v = (2 / M_PI) * std::asin(std::sin(phase)); break;                       // triangle
        case 2: v = std::tanh(3 * std::sin(phase)) * 0.6; break;                          // soft square
        case 3: v = std::sin(phase) * 0.7 + 0.3 * std::sin(2 * phase) * std::exp(-t * 30); break;  // pluck
        default: v = std::sin(phase);
      }
      // The level climbs linearly to full over the attack while the exponential decay runs from
      // the start; a decay of 35 leaves about a third after 1/35 s.
      double env = std::min(1.0, t / attack) * std::exp(-t * decay);
      // Fade the last 5 ms so notes never click off.
      double tail = std::min(1.0, (n - i) / (0.005 * kRate));
      s[a + i] += static_cast<float>(v * env * tail * amp);
    }
  }
  void noise(double start, double dur, double amp, double decay, uint32_t seed = 12345) {
    ensure(start + dur);
    size_t a = static_cast<size_t>(start * kRate), n = static_cast<size_t>(dur * kRate);
    float prev = 0;
    for (size_t i = 0; i < n; ++i) {
      // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The same seed gives
      // the same noise on each run.
      seed = seed * 1664525u + 1013904223u;
      // The top 24 bits divided by 2^24 give 0 to just under 1, then -1 to just under 1. A float
      // holds 24 bits exactly, so nothing rounds up to the limit.
      float w = (static_cast<float>(seed >> 8) / 16777216.0f) * 2 - 1;
      prev = prev * 0.6f + w * 0.4f;  // a little low-pass: softer than white noise
      double t = static_cast<double>(i) / kRate;
      s[a + i] += static_cast<float>(prev * amp * std::exp(-t * decay));
    }
  }
  void toStereo(std::vector<int16_t>& out, double gain = 1) const {
    out.resize(s.size() * 2);
    for (size_t i = 0; i < s.size(); ++i) {
      // tanh squeezes sums of many notes softly into -1..1, so the result stays within 32000 and
      // cannot overflow 16 bits: a sum of 2 comes out near 30800 where a plain cast would wrap.
      float v = static_cast<float>(std::tanh(s[i] * gain)) * 32000.0f;
      out[2 * i] = out[2 * i + 1] = static_cast<int16_t>(v);
    }
  }
};

bool isMusic(const std::string& name) {
  auto score = SoundRegistry::find(name);
  return score && score->music;
}

}  // namespace

bool synthesize(const std::string& name, std::vector<int16_t>& out) {
  Synth s;
  const std::shared_ptr<const SoundScore> score = SoundRegistry::find(name);
  if (!score) {
    // An unknown name still fills the output with a short blip, so the caller has something to
    // play; false only reports that no score was found.
    s.note(0, 0.07, 880, 880, 0.3, 35);
    s.toStereo(out);
    return false;
  }
  for (const SoundScore::Event& e : score->events) {
    if (e.noise) s.noise(e.start, e.duration, e.amp, e.decay, e.seed);
    else s.note(e.start, e.duration, e.from, e.to, e.amp, e.decay, static_cast<int>(e.wave), e.attack);
  }
  // A score with a length gets exactly that many samples: silence is added after short events and
  // tails running past the end are cut. A loop then repeats on the score's own beat, not when its
  // last note fades. Two seconds make 88200 samples per side.
  if (score->length > 0) {
    s.ensure(score->length);
    s.s.resize(static_cast<size_t>(score->length * kRate));
  }
  s.toStereo(out);
  return true;
}

bool MixerAudio::open(Log& log) {
  log_ = &log;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, 1024) != 0) {
    // Undoes the step that succeeded. open_ stays false, and the other methods then return early,
    // so the game runs without sound.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Mix_AllocateChannels(24);
  // Entry i describes mixer channel i, so this size must match the number of channels allocated
  // above.
  channels_.assign(24, {});
  open_ = true;
  pending_.reserve(8);
  return true;
}

void MixerAudio::startMusic() {
  // A thread stays joinable until the destructor joins it, so a second call starts no second
  // worker.
  if (!open_ || musicWorker_.joinable()) return;
  musicWorker_ = std::thread([this] {
    // Behind the window's start and first frames on a two-core machine: the music may start
    // a moment late, a frame may not.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
    // Names sharing a score share its sound: made once, held once.
    std::vector<std::pair<const SoundScore*, std::shared_ptr<const std::vector<int16_t>>>> made;
    for (const std::string& name : SoundRegistry::names()) {
      const std::shared_ptr<const SoundScore> score = SoundRegistry::find(name);
      if (!score || !score->music) continue;
      std::shared_ptr<const std::vector<int16_t>> pcm;
      for (auto& [s, p] : made)
        if (s == score.get()) pcm = p;
      if (!pcm) {
        auto fresh = std::make_shared<std::vector<int16_t>>();
        synthesize(name, *fresh);
        pcm = fresh;
        made.emplace_back(score.get(), pcm);
      }
      // Locked only to hand over a finished clip; the long synthesis runs outside, so the main
      // thread never waits for it and can take each loop as soon as it is ready.
      std::lock_guard<std::mutex> lock(musicMutex_);
      musicMade_.emplace_back(name, std::move(pcm));
    }
    std::lock_guard<std::mutex> lock(musicMutex_);
    musicDone_ = true;
  });
}

bool MixerAudio::collectMusic() {
  if (musicCollected_) return true;
  std::lock_guard<std::mutex> lock(musicMutex_);
  for (auto& [name, pcm] : musicMade_) {
    auto c = std::make_unique<Clip>();
    c->pcm = std::move(pcm);
    // The mixer plays straight from this memory without copying it, so the clip keeps a share of
    // the samples for as long as the chunk exists. The length is in bytes, two per sample.
    c->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(const_cast<int16_t*>(c->pcm->data())),
                                 static_cast<Uint32>(c->pcm->size() * 2));
    clips_.emplace(name, std::move(c));
  }
  musicMade_.clear();
  // The flag is read under the same lock that emptied the list. The worker sets it after its last
  // clip, so once it is seen true nothing is left behind, and later calls return without locking.
  musicCollected_ = musicDone_;
  return musicCollected_;
}

MixerAudio::~MixerAudio() {
  // The worker uses this object's members and must end before they go, even if the device never
  // opened. Channels are then halted before their chunks are freed, and the sample memory goes
  // last, with the members.
  if (musicWorker_.joinable()) musicWorker_.join();
  if (!open_) return;
  Mix_HaltChannel(-1);
  for (auto& [n, c] : clips_) if (c->chunk) Mix_FreeChunk(c->chunk);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerAudio::chunk(const std::string& name) {
  auto it = clips_.find(name);
  if (it != clips_.end()) return it->second->chunk;
  auto c = std::make_unique<Clip>();
  auto pcm = std::make_shared<std::vector<int16_t>>();
  if (!synthesize(name, *pcm) && log_) log_->warning("audio: no sound named \"" + name + "\"; playing a generic blip");
  c->pcm = pcm;
  c->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(pcm->data()), static_cast<Uint32>(pcm->size() * 2));
  Mix_Chunk* out = c->chunk;
  // Blips for unknown names are stored too, so the warning appears once per name and not on each
  // play.
  clips_.emplace(name, std::move(c));
  return out;
}

void MixerAudio::play(const AudioSource& src, const AudioClip& clip, bool oneShot) {
  if (!open_ || clip.name.empty()) return;
  if (!oneShot) stop(src);
  // The first lookup avoids the lock for a loop already in. The second is needed because
  // collectMusic also returns false when this loop has just arrived but others are still being
  // made.
  if (isMusic(clip.name) && !clips_.count(clip.name) && !collectMusic() && !clips_.count(clip.name)) {
    pending_.push_back({&src, clip.name});  // starts once the worker has made it
    return;
  }
  Mix_Chunk* c = chunk(clip.name);
  if (c) start(src, c, oneShot);
}

void MixerAudio::start(const AudioSource& src, Mix_Chunk* c, bool oneShot) {
  bool loop = !oneShot && src.loop;
  int ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
  // Without a free channel the mixer returns -1 and the sound is dropped; nothing is cut off to
  // make room.
  if (ch < 0 || ch >= static_cast<int>(channels_.size())) return;
  channels_[ch] = {&src, oneShot, loop};
  // Set on each start, because a channel keeps the volume of whatever played on it before. A
  // volume of 0.5 becomes 64 of 128.
  Mix_Volume(ch, src.mute ? 0 : static_cast<int>(std::clamp(src.volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

void MixerAudio::stop(const AudioSource& src) {
  if (!open_) return;
  for (size_t i = 0; i < pending_.size();)
    if (pending_[i].src == &src) {
      // Fills the gap with the last entry and does not advance i, since that entry has not been
      // checked yet.
      pending_[i] = std::move(pending_.back());
      pending_.pop_back();
    } else {
      ++i;
    }
  for (size_t i = 0; i < channels_.size(); ++i)
    if (channels_[i].owner == &src && !channels_[i].oneShot) {
      Mix_HaltChannel(static_cast<int>(i));
      channels_[i] = {};
    }
}

void MixerAudio::update(const std::vector<AudioSource*>& sources) {
  if (!open_) return;
  if (!pending_.empty()) {
    collectMusic();
    for (size_t i = 0; i < pending_.size();) {
      Pending& p = pending_[i];
      // The source may have been destroyed while it waited, so its address is only compared with
      // the live list and is followed only once found there. A request whose source is gone is
      // dropped.
      const bool live = std::find(sources.begin(), sources.end(), p.src) != sources.end();
      auto it = clips_.find(p.name);
      if (live && it == clips_.end()) { ++i; continue; }  // not made yet
      if (live) start(*p.src, it->second->chunk, false);
      pending_[i] = std::move(pending_.back());
      pending_.pop_back();
    }
  }
  for (size_t i = 0; i < channels_.size(); ++i) {
    Channel& ch = channels_[i];
    if (!ch.owner) continue;
    // Frees the entry of a sound that has ended, so a later sound on this channel is not taken for
    // the old owner's.
    if (!Mix_Playing(static_cast<int>(i))) { ch = {}; continue; }
    const AudioSource* live = nullptr;
    for (const AudioSource* s : sources)
      if (s == ch.owner) { live = s; break; }
    if (!live) {
      // Its source is gone: a loop would play for ever, an effect may finish.
      if (ch.loop) Mix_HaltChannel(static_cast<int>(i));
      if (ch.loop) ch = {};
      continue;
    }
    // Applied on each update, so a change of volume or mute reaches sounds already playing,
    // one-shots included.
    Mix_Volume(static_cast<int>(i), live->mute ? 0 : static_cast<int>(std::clamp(live->volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
  }
}

}  // namespace velto::fe
