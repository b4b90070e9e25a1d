/*
 * Steps one 64-bit state per draw and scrambles the old value into 32 bits, so a result depends on
 * the seed and on how many draws came before it.
 */
#include "engine/random.h"

namespace velto {

void Random::reseed(uint64_t seed) {
  state_ = 0;
  inc_ = (seed << 1u) | 1u;
  next();
  state_ += seed ^ 0x853c49e6748fea9bULL;
  next();
}

uint32_t Random::next() {
  uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + inc_;
  uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  uint32_t rot = static_cast<uint32_t>(old >> 59u);
  // The mask is for rot = 0, where shifting a 32-bit value by 32 would be undefined.
  return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

int Random::range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
  // Rejection keeps the draw unbiased.
  uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
  uint64_t r;
  // A span of 3 gives limit 4294967295, so just the draw 4294967295 is repeated.
  do r = next(); while (r >= limit);
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(r % span));
}

float Random::range(float min, float max) {
  float t = static_cast<float>(next()) / 4294967295.0f;
  return min + (max - min) * t;
}

}  // namespace velto
