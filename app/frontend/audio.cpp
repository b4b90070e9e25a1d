// Sound through SDL2_mixer. Every clip is synthesised from its name the first time it plays;
// each audio source owns at most one effect channel plus any one-shots it started.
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

namespace velto::fe {

namespace {

constexpr int kRate = 44100;

/// A mono float buffer turned into interleaved stereo 16-bit at the end.
struct Synth {
  std::vector<float> s;
  void ensure(double seconds) {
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
      phase += 2 * M_PI * f / kRate;
      double v;
      switch (wave) {
        case 1: v = (2 / M_PI) * std::asin(std::sin(phase)); break;                       // triangle
        case 2: v = std::tanh(3 * std::sin(phase)) * 0.6; break;                          // soft square
        case 3: v = std::sin(phase) * 0.7 + 0.3 * std::sin(2 * phase) * std::exp(-t * 30); break;  // pluck
        default: v = std::sin(phase);
      }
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
      seed = seed * 1664525u + 1013904223u;
      float w = (static_cast<float>(seed >> 8) / 16777216.0f) * 2 - 1;
      prev = prev * 0.6f + w * 0.4f;  // a little low-pass: softer than white noise
      double t = static_cast<double>(i) / kRate;
      s[a + i] += static_cast<float>(prev * amp * std::exp(-t * decay));
    }
  }
  void toStereo(std::vector<int16_t>& out, double gain = 1) const {
    out.resize(s.size() * 2);
    for (size_t i = 0; i < s.size(); ++i) {
      float v = static_cast<float>(std::tanh(s[i] * gain)) * 32000.0f;
      out[2 * i] = out[2 * i + 1] = static_cast<int16_t>(v);
    }
  }
};

double midi(int n) { return 440.0 * std::pow(2.0, (n - 69) / 12.0); }

/// An eight-bar loop: soft pad chords, a plucked bass and a pentatonic melody.
void music(Synth& m) {
  const double beat = 60.0 / 104;
  const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};  // C Am F G
  const int melody[32] = {72, 0, 76, 79, 76, 0, 74, 72, 69, 0, 72, 76, 74, 0, 72, 69,
                          69, 0, 72, 74, 72, 0, 69, 67, 67, 0, 71, 74, 72, 0, 0, 0};
  m.ensure(beat * 32);
  for (int bar = 0; bar < 8; ++bar) {
    const int* c = chords[bar % 4];
    double t0 = bar * 4 * beat;
    for (int k = 0; k < 3; ++k) m.note(t0, 4 * beat, midi(c[k]), midi(c[k]), 0.05, 0.35, 1, 0.25);
    for (int b = 0; b < 4; ++b) m.note(t0 + b * beat, beat * 0.9, midi(c[0] - 24), midi(c[0] - 24), 0.16, 4, 3);
  }
  for (int i = 0; i < 32; ++i)
    if (melody[i]) m.note(i * beat, beat * 0.95, midi(melody[i]), midi(melody[i]), 0.09, 3.2, 3);
  // The loop point lands on silence-free material: trim to exactly 32 beats.
  m.s.resize(static_cast<size_t>(beat * 32 * kRate));
}

// The store's own loop: quicker and brighter than the menu's, a bouncing bass under plucked
// off-beat chords and a whistled tune.
void storeMusic(Synth& m) {
  const double beat = 60.0 / 118;
  const int chords[4][3] = {{65, 69, 72}, {60, 64, 67}, {62, 65, 69}, {58, 62, 65}};  // F C Dm Bb
  const int melody[32] = {77, 0, 81, 0, 79, 77, 76, 0, 72, 0, 76, 79, 0, 76, 74, 0,
                          74, 0, 77, 0, 81, 79, 77, 0, 74, 0, 77, 0, 76, 0, 0, 0};
  m.ensure(beat * 32);
  for (int bar = 0; bar < 8; ++bar) {
    const int* c = chords[bar % 4];
    const double t0 = bar * 4 * beat;
    for (int b = 0; b < 4; ++b) {
      // Root and fifth alternate in the bass; chords answer on the off-beats.
      const int bass = c[0] - 24 + (b % 2 ? 7 : 0);
      m.note(t0 + b * beat, beat * 0.5, midi(bass), midi(bass), 0.17, 7, 3);
      for (int k = 0; k < 3; ++k) m.note(t0 + (b + 0.5) * beat, beat * 0.3, midi(c[k]), midi(c[k]), 0.045, 14, 1);
    }
  }
  for (int i = 0; i < 32; ++i)
    if (melody[i]) m.note(i * beat, beat * 0.8, midi(melody[i]), midi(melody[i]) * 1.003, 0.08, 4.5, 0);
  m.s.resize(static_cast<size_t>(beat * 32 * kRate));
}

/// The music clips (made by the worker once the first frame is shown); each name's music.
constexpr const char* kMusicNames[] = {"Hexa_Music", "Music", "Store_Music"};
bool isMusic(const std::string& name) {
  for (const char* m : kMusicNames)
    if (name == m) return true;
  return false;
}

}  // namespace

bool synthesize(const std::string& name, std::vector<int16_t>& out) {
  Synth s;
  if (name == "Click") {
    s.note(0, 0.05, 2100, 1500, 0.45, 70); s.noise(0, 0.012, 0.25, 300);
  } else if (name == "Button_click") {
    s.note(0, 0.08, 1100, 700, 0.5, 45, 1); s.noise(0, 0.01, 0.15, 400, 7);
  } else if (name == "TilePlace") {
    s.note(0, 0.16, 240, 150, 0.8, 22); s.note(0, 0.05, 900, 600, 0.25, 80, 3); s.noise(0, 0.03, 0.3, 120, 99);
  } else if (name == "TileDestroy") {
    s.note(0, 0.18, 1320, 1760, 0.3, 18, 1); s.note(0.03, 0.16, 1980, 2640, 0.18, 22); s.noise(0, 0.06, 0.1, 60, 3);
  } else if (name == "Win") {
    const int n[5] = {72, 76, 79, 84, 88};
    for (int i = 0; i < 5; ++i) s.note(i * 0.09, i == 4 ? 0.7 : 0.3, midi(n[i]), midi(n[i]), 0.32, i == 4 ? 3.5 : 9, 3);
    s.note(0.36, 0.8, midi(60), midi(60), 0.2, 2.5, 1);
  } else if (name == "Retry") {
    const int n[3] = {67, 63, 60};
    for (int i = 0; i < 3; ++i) s.note(i * 0.18, i == 2 ? 0.6 : 0.22, midi(n[i]), midi(n[i]) * (i == 2 ? 0.97 : 1), 0.35, 5, 2);
  } else if (name == "WifiError") {
    s.note(0, 0.13, 320, 320, 0.35, 4, 2); s.note(0.18, 0.2, 240, 240, 0.35, 4, 2);
  } else if (name == "Buy") {
    s.note(0, 0.08, midi(83), midi(83), 0.35, 20, 3); s.note(0.07, 0.35, midi(88), midi(88), 0.35, 7, 3);
    s.noise(0.06, 0.1, 0.12, 40, 5);
  } else if (name == "BuyPoint") {
    s.note(0, 0.22, 420, 940, 0.4, 8, 1); s.note(0.05, 0.2, 840, 1880, 0.15, 10);
  } else if (name == "Unlock") {
    const int n[4] = {67, 72, 76, 79};
    for (int i = 0; i < 4; ++i) s.note(i * 0.06, 0.35, midi(n[i]), midi(n[i]), 0.25, 8, 3);
    s.note(0.24, 0.45, midi(91), midi(91), 0.08, 6);
  } else if (name == "Upgrade") {
    s.note(0, 0.4, 300, 900, 0.35, 3, 1);
    const int n[3] = {72, 76, 79};
    for (int k : n) s.note(0.3, 0.4, midi(k), midi(k), 0.15, 6, 3);
  } else if (name == "ItemCollect") {
    s.note(0, 0.09, 660, 990, 0.45, 28, 3);
  } else if (name == "ItemPlace") {
    s.note(0, 0.1, 520, 360, 0.5, 26, 3); s.noise(0, 0.015, 0.15, 200, 11);
  } else if (name == "Till") {
    // The billing desk's register: a drawer's knock and a bright two-tone bell.
    s.noise(0, 0.04, 0.3, 90, 17); s.note(0.03, 0.25, midi(88), midi(88), 0.3, 12, 3);
    s.note(0.1, 0.35, midi(93), midi(93), 0.25, 9, 3);
  } else if (name == "MoneyCollect") {
    s.note(0, 0.2, midi(91), midi(91), 0.25, 16); s.note(0.04, 0.22, midi(96), midi(96), 0.2, 14);
  } else if (name == "StacksSpawn") {
    s.note(0, 0.1, 500, 700, 0.25, 20, 3); s.note(0.06, 0.1, 700, 900, 0.22, 20, 3); s.note(0.12, 0.14, 900, 1200, 0.2, 16, 3);
  } else if (name == "Hexa_Music" || name == "Music" || name == "BgMusic" || name == "BGMusic" || name == "Background") {
    music(s);
  } else if (name == "Store_Music") {
    storeMusic(s);
  } else {
    s.note(0, 0.07, 880, 880, 0.3, 35);
    s.toStereo(out);
    return false;
  }
  s.toStereo(out);
  return true;
}

bool MixerAudio::open(Log& log) {
  log_ = &log;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, 1024) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Mix_AllocateChannels(24);
  channels_.assign(24, {});
  open_ = true;
  pending_.reserve(8);
  return true;
}

void MixerAudio::startMusic() {
  if (!open_ || musicWorker_.joinable()) return;
  musicWorker_ = std::thread([this] {
    // Behind the window's start and first frames on a two-core machine: the music may start
    // a moment late, a frame may not.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
    std::shared_ptr<const std::vector<int16_t>> menu;
    for (const char* name : kMusicNames) {
      const bool store = std::string(name) == "Store_Music";
      std::shared_ptr<const std::vector<int16_t>> pcm = store ? nullptr : menu;
      // "Hexa_Music" and "Music" are one piece: made once, held once.
      if (!pcm) {
        auto made = std::make_shared<std::vector<int16_t>>();
        synthesize(name, *made);
        pcm = made;
      }
      if (!store) menu = pcm;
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
    c->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(const_cast<int16_t*>(c->pcm->data())),
                                 static_cast<Uint32>(c->pcm->size() * 2));
    clips_.emplace(name, std::move(c));
  }
  musicMade_.clear();
  musicCollected_ = musicDone_;
  return musicCollected_;
}

MixerAudio::~MixerAudio() {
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
  clips_.emplace(name, std::move(c));
  return out;
}

void MixerAudio::play(const AudioSource& src, const AudioClip& clip, bool oneShot) {
  if (!open_ || clip.name.empty()) return;
  if (!oneShot) stop(src);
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
  if (ch < 0 || ch >= static_cast<int>(channels_.size())) return;
  channels_[ch] = {&src, oneShot, loop};
  Mix_Volume(ch, src.mute ? 0 : static_cast<int>(std::clamp(src.volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

void MixerAudio::stop(const AudioSource& src) {
  if (!open_) return;
  for (size_t i = 0; i < pending_.size();)
    if (pending_[i].src == &src) {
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
    Mix_Volume(static_cast<int>(i), live->mute ? 0 : static_cast<int>(std::clamp(live->volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
  }
}

}  // namespace velto::fe
