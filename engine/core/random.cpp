/*
 * Seeded random draws over one 64-bit state. Each draw advances that state through NextU64, so
 * results depend on the seed and on how many draws came before. The integer range and the disc and
 * ball draws reject and retry, so one call may consume several steps.
 */
#include "engine/core/random.h"

#include <cmath>

namespace engine {

void Random::Seed(uint64_t seed) {
  _seed = seed;
  _state = seed;
}

// splitmix64: small, fast, passes the usual statistical batteries for this use.
uint64_t Random::NextU64() {
  uint64_t z = (_state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// The top 24 bits fit a float exactly, so the largest result is (2^24 - 1) / 2^24, just below 1.
float Random::Value() { return static_cast<float>(NextU64() >> 40) / static_cast<float>(1ull << 24); }

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widened to 64 bits first, since INT_MIN to INT_MAX would overflow an int.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  // Rejection keeps the draw unbiased for spans that do not divide 2^64.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t x;
  do {
    x = NextU64();
  } while (x >= limit);
  return static_cast<int>(minInclusive + static_cast<int64_t>(x % span));
}

float Random::Range(float min, float max) {
  // Dividing by 2^24 - 1 lets u reach 1, which makes max itself a possible result.
  const float u = static_cast<float>(NextU64() >> 40) / static_cast<float>((1ull << 24) - 1);
  return min + (max - min) * u;
}

Vec2 Random::InsideUnitCircle() {
  for (;;) {
    Vec2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

Vec3 Random::InsideUnitSphere() {
  for (;;) {
    Vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

Vec3 Random::OnUnitSphere() {
  for (;;) {
    Vec3 p = InsideUnitSphere();
    const float l = glm::length(p);
    // A point too near the centre is redrawn, as dividing by its tiny length would be unstable.
    if (l > 1e-4f) return p / l;
  }
}

}  // namespace engine
