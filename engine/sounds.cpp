/*
 * Keeps a process-wide list of sound descriptions, each a score built by chaining note and noise
 * calls. Adding a score wraps it in one shared immutable object that its names point to, and
 * lookups scan the list by exact name.
 */
#include "engine/sounds.h"

#include <utility>

namespace velto {

SoundScore& SoundScore::note(double start, double duration, double from, double to, double amp, double decay, Wave wave,
                             double attack) {
  events.push_back({.start = start, .duration = duration, .from = from, .to = to, .amp = amp, .decay = decay,
                    .wave = wave, .attack = attack});
  return *this;
}

SoundScore& SoundScore::noise(double start, double duration, double amp, double decay, uint32_t seed) {
  events.push_back({.noise = true, .start = start, .duration = duration, .amp = amp, .decay = decay, .seed = seed});
  return *this;
}

namespace {
struct Entry {
  std::string name;
  std::shared_ptr<const SoundScore> score;
};
// Filled by registrars during static initialisation, read-only afterwards (a front-end's
// music worker reads it while the main thread runs).
std::vector<Entry>& entries() {
  // A function-local static exists from its first use, so registrars in other source files can add
  // entries whatever their initialisation order.
  static std::vector<Entry> list;
  return list;
}
}  // namespace

// A replaced name keeps its place in the list, and callers still holding the old score keep it
// alive. A name repeated in `names` yields one entry.
void SoundRegistry::add(const std::vector<std::string>& names, SoundScore score) {
  auto shared = std::make_shared<const SoundScore>(std::move(score));
  for (const std::string& name : names) {
    bool replaced = false;
    for (Entry& e : entries())
      if (e.name == name) { e.score = shared; replaced = true; }
    if (!replaced) entries().push_back({name, shared});
  }
}

std::shared_ptr<const SoundScore> SoundRegistry::find(std::string_view name) {
  for (const Entry& e : entries())
    if (e.name == name) return e.score;
  return nullptr;
}

std::vector<std::string> SoundRegistry::names() {
  std::vector<std::string> out;
  for (const Entry& e : entries()) out.push_back(e.name);
  return out;
}

}  // namespace velto
