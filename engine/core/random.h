#pragma once
// The one random generator of a world. Every random draw of the game goes
// through it, so a seed reproduces a run. The draws are our own arithmetic over
// a 64-bit generator (not <random>'s distributions, whose results differ between
// standard libraries), so a seed means the same run everywhere.
#include <cstdint>

#include "engine/core/math.h"

namespace engine {

class Random {
 public:
  explicit Random(uint64_t seed = 0x5eed) { Seed(seed); }
  void Seed(uint64_t seed);
  uint64_t Seed() const { return _seed; }

  uint64_t NextU64();
  // Uniform in [0, 1).
  float Value();
  // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // Uniform float in [min, max].
  float Range(float min, float max);
  // Uniform in the unit disc (x, y) and ball.
  Vec2 InsideUnitCircle();
  Vec3 InsideUnitSphere();
  // Uniform direction.
  Vec3 OnUnitSphere();

 private:
  uint64_t _seed = 0;
  uint64_t _state = 0;
};

}  // namespace engine
