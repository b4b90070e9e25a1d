// Sounds a scene describes by name for the front-end to make: the scene writes a clip as
// notes and noise bursts, the front-end synthesises them and knows nothing of the games.
// Descriptions register at start-up, like scenes and textures, so a front-end can make the
// long loops before any scene plays them:
//
//   static const velto::SoundRegistrar click{{"Click"}, velto::SoundScore{}.note(0, 0.05, 2100, 1500, 0.45, 70)};
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

/// A clip as the synthesiser makes it: its events summed in order, then softly clipped.
struct SoundScore {
  enum class Wave : uint8_t { Sine, Triangle, SoftSquare, Pluck };
  struct Event {
    bool noise = false;  ///< a burst of soft noise instead of a note
    double start = 0, duration = 0;  ///< seconds
    double from = 0, to = 0;         ///< a note's frequency, swept linearly, Hz
    double amp = 0;                  ///< peak level
    double decay = 0;                ///< exponential decay rate, per second
    Wave wave = Wave::Sine;
    double attack = 0.004;  ///< a note's rise, seconds
    uint32_t seed = 12345;  ///< a noise burst's
  };
  std::vector<Event> events;
  /// Seconds the clip lasts; 0: until its last event ends. A loop is cut to its bars.
  double length = 0;
  /// A long loop: the front-end makes it once, early, off the main thread.
  bool music = false;

  SoundScore& note(double start, double duration, double from, double to, double amp, double decay,
                   Wave wave = Wave::Sine, double attack = 0.004);
  SoundScore& noise(double start, double duration, double amp, double decay, uint32_t seed = 12345);
};

class SoundRegistry {
 public:
  /// Adds (or replaces) every name in `names` as one clip: a front-end makes it once.
  static void add(const std::vector<std::string>& names, SoundScore score);
  static std::shared_ptr<const SoundScore> find(std::string_view name);
  /// Every described name, in the order they were added.
  static std::vector<std::string> names();
};

struct SoundRegistrar {
  SoundRegistrar(const std::vector<std::string>& names, SoundScore score) { SoundRegistry::add(names, std::move(score)); }
};

}  // namespace velto
