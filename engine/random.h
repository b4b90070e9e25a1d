// The one seeded generator of the game (PCG32): the same seed gives the same run on every
// platform, unlike the standard library's distributions.
#pragma once
#include <cstdint>

namespace velto {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { reseed(seed); }
  void reseed(uint64_t seed);
  uint32_t next();
  /// Integer in [min, maxExclusive); returns min when the range is empty.
  int range(int min, int maxExclusive);
  /// Float in [min, max] (both ends inclusive).
  float range(float min, float max);
  /// Float in [0, 1].
  float value() { return range(0.0f, 1.0f); }

 private:
  uint64_t state_ = 0, inc_ = 0;
};

}  // namespace velto
