// What every clip of the menu and the two games sounds like, for the front-end to make.
#include <cmath>

#include "engine/sounds.h"
#include "scenes/hexa_ui_values.h"
#include "scenes/main_menu.h"
#include "scenes/store_values.h"

namespace velto::scenes {

namespace {

using Wave = SoundScore::Wave;

double midi(int n) { return 440.0 * std::pow(2.0, (n - 69) / 12.0); }

SoundScore click() { return SoundScore{}.note(0, 0.05, 2100, 1500, 0.45, 70).noise(0, 0.012, 0.25, 300); }
SoundScore buttonClick() {
  return SoundScore{}.note(0, 0.08, 1100, 700, 0.5, 45, Wave::Triangle).noise(0, 0.01, 0.15, 400, 7);
}
SoundScore tilePlace() {
  return SoundScore{}.note(0, 0.16, 240, 150, 0.8, 22).note(0, 0.05, 900, 600, 0.25, 80, Wave::Pluck).noise(0, 0.03, 0.3, 120, 99);
}
SoundScore tileDestroy() {
  return SoundScore{}
      .note(0, 0.18, 1320, 1760, 0.3, 18, Wave::Triangle)
      .note(0.03, 0.16, 1980, 2640, 0.18, 22)
      .noise(0, 0.06, 0.1, 60, 3);
}
SoundScore win() {
  SoundScore s;
  const int n[5] = {72, 76, 79, 84, 88};
  for (int i = 0; i < 5; ++i) s.note(i * 0.09, i == 4 ? 0.7 : 0.3, midi(n[i]), midi(n[i]), 0.32, i == 4 ? 3.5 : 9, Wave::Pluck);
  return s.note(0.36, 0.8, midi(60), midi(60), 0.2, 2.5, Wave::Triangle);
}
SoundScore retry() {
  SoundScore s;
  const int n[3] = {67, 63, 60};
  for (int i = 0; i < 3; ++i)
    s.note(i * 0.18, i == 2 ? 0.6 : 0.22, midi(n[i]), midi(n[i]) * (i == 2 ? 0.97 : 1), 0.35, 5, Wave::SoftSquare);
  return s;
}
SoundScore wifiError() {
  return SoundScore{}.note(0, 0.13, 320, 320, 0.35, 4, Wave::SoftSquare).note(0.18, 0.2, 240, 240, 0.35, 4, Wave::SoftSquare);
}
SoundScore buy() {
  return SoundScore{}
      .note(0, 0.08, midi(83), midi(83), 0.35, 20, Wave::Pluck)
      .note(0.07, 0.35, midi(88), midi(88), 0.35, 7, Wave::Pluck)
      .noise(0.06, 0.1, 0.12, 40, 5);
}
SoundScore buyPoint() { return SoundScore{}.note(0, 0.22, 420, 940, 0.4, 8, Wave::Triangle).note(0.05, 0.2, 840, 1880, 0.15, 10); }
SoundScore unlock() {
  SoundScore s;
  const int n[4] = {67, 72, 76, 79};
  for (int i = 0; i < 4; ++i) s.note(i * 0.06, 0.35, midi(n[i]), midi(n[i]), 0.25, 8, Wave::Pluck);
  return s.note(0.24, 0.45, midi(91), midi(91), 0.08, 6);
}
SoundScore upgrade() {
  SoundScore s;
  s.note(0, 0.4, 300, 900, 0.35, 3, Wave::Triangle);
  for (int k : {72, 76, 79}) s.note(0.3, 0.4, midi(k), midi(k), 0.15, 6, Wave::Pluck);
  return s;
}
SoundScore itemCollect() { return SoundScore{}.note(0, 0.09, 660, 990, 0.45, 28, Wave::Pluck); }
SoundScore itemPlace() { return SoundScore{}.note(0, 0.1, 520, 360, 0.5, 26, Wave::Pluck).noise(0, 0.015, 0.15, 200, 11); }
// The billing desk's register: a drawer's knock and a bright two-tone bell.
SoundScore till() {
  return SoundScore{}
      .noise(0, 0.04, 0.3, 90, 17)
      .note(0.03, 0.25, midi(88), midi(88), 0.3, 12, Wave::Pluck)
      .note(0.1, 0.35, midi(93), midi(93), 0.25, 9, Wave::Pluck);
}
SoundScore moneyCollect() { return SoundScore{}.note(0, 0.2, midi(91), midi(91), 0.25, 16).note(0.04, 0.22, midi(96), midi(96), 0.2, 14); }
SoundScore stacksSpawn() {
  return SoundScore{}
      .note(0, 0.1, 500, 700, 0.25, 20, Wave::Pluck)
      .note(0.06, 0.1, 700, 900, 0.22, 20, Wave::Pluck)
      .note(0.12, 0.14, 900, 1200, 0.2, 16, Wave::Pluck);
}

/// The menu's and the puzzle's eight-bar loop: soft pad chords, a plucked bass and a
/// pentatonic melody.
SoundScore menuMusic() {
  SoundScore m;
  const double beat = 60.0 / 104;
  const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};  // C Am F G
  const int melody[32] = {72, 0, 76, 79, 76, 0, 74, 72, 69, 0, 72, 76, 74, 0, 72, 69,
                          69, 0, 72, 74, 72, 0, 69, 67, 67, 0, 71, 74, 72, 0, 0, 0};
  for (int bar = 0; bar < 8; ++bar) {
    const int* c = chords[bar % 4];
    double t0 = bar * 4 * beat;
    for (int k = 0; k < 3; ++k) m.note(t0, 4 * beat, midi(c[k]), midi(c[k]), 0.05, 0.35, Wave::Triangle, 0.25);
    for (int b = 0; b < 4; ++b) m.note(t0 + b * beat, beat * 0.9, midi(c[0] - 24), midi(c[0] - 24), 0.16, 4, Wave::Pluck);
  }
  for (int i = 0; i < 32; ++i)
    if (melody[i]) m.note(i * beat, beat * 0.95, midi(melody[i]), midi(melody[i]), 0.09, 3.2, Wave::Pluck);
  m.length = beat * 32;  // the loop point lands on silence-free material
  m.music = true;
  return m;
}

// The store's own loop: quicker and brighter than the menu's, a bouncing bass under plucked
// off-beat chords and a whistled tune.
SoundScore storeMusic() {
  SoundScore m;
  const double beat = 60.0 / 118;
  const int chords[4][3] = {{65, 69, 72}, {60, 64, 67}, {62, 65, 69}, {58, 62, 65}};  // F C Dm Bb
  const int melody[32] = {77, 0, 81, 0, 79, 77, 76, 0, 72, 0, 76, 79, 0, 76, 74, 0,
                          74, 0, 77, 0, 81, 79, 77, 0, 74, 0, 77, 0, 76, 0, 0, 0};
  for (int bar = 0; bar < 8; ++bar) {
    const int* c = chords[bar % 4];
    const double t0 = bar * 4 * beat;
    for (int b = 0; b < 4; ++b) {
      // Root and fifth alternate in the bass; chords answer on the off-beats.
      const int bass = c[0] - 24 + (b % 2 ? 7 : 0);
      m.note(t0 + b * beat, beat * 0.5, midi(bass), midi(bass), 0.17, 7, Wave::Pluck);
      for (int k = 0; k < 3; ++k) m.note(t0 + (b + 0.5) * beat, beat * 0.3, midi(c[k]), midi(c[k]), 0.045, 14, Wave::Triangle);
    }
  }
  for (int i = 0; i < 32; ++i)
    if (melody[i]) m.note(i * beat, beat * 0.8, midi(melody[i]), midi(melody[i]) * 1.003, 0.08, 4.5);
  m.length = beat * 32;
  m.music = true;
  return m;
}

const SoundRegistrar kSounds[] = {
    {{"Click"}, click()},
    {{"Button_click"}, buttonClick()},
    {{"TilePlace"}, tilePlace()},
    {{"TileDestroy"}, tileDestroy()},
    {{"Win"}, win()},
    {{"Retry"}, retry()},
    {{"WifiError"}, wifiError()},
    {{"Buy"}, buy()},
    {{"BuyPoint"}, buyPoint()},
    {{"Unlock"}, unlock()},
    {{"Upgrade"}, upgrade()},
    {{"ItemCollect"}, itemCollect()},
    {{"ItemPlace"}, itemPlace()},
    {{"Till"}, till()},
    {{"MoneyCollect"}, moneyCollect()},
    {{"StacksSpawn"}, stacksSpawn()},
    // One piece under every name a scene's music has gone by: made once, held once.
    {{hexa_ui::kMusicClip, main_menu::kMusicClip, "BgMusic", "BGMusic", "Background"}, menuMusic()},
    {{store::kMusicClip}, storeMusic()},
};

}  // namespace

}  // namespace velto::scenes
