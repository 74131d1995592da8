/*
 * Reduces a punch to one scalar offset per eased fraction, which PunchTween multiplies by the
 * punch vector and adds to the start value that Startup read through the getter.
 */
#include "engine/tween/punch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

float PunchOffset(float t, int vibrato, float elasticity) {
  if (!(t > 0.0f) || t >= 1.0f) return 0.0f;
  const int peaks = 1 + std::clamp(vibrato, 0, 1000);
  const float e = std::isnan(elasticity) ? 1.0f : std::clamp(elasticity, 0.0f, 1.0f);
  // Turning point i of 0..peaks+1: 0 at both ends, alternating shrinking swings between.
  const auto point = [&](int i) {
    if (i <= 0 || i > peaks) return 0.0f;
    // With vibrato 2 there are 3 peaks, of size 1, 2/3 and 1/3; at elasticity 0.5 the middle one
    // becomes -1/3.
    const float size = static_cast<float>(peaks + 1 - i) / static_cast<float>(peaks);
    return i % 2 == 1 ? size : -size * e;
  };
  const float x = t * static_cast<float>(peaks + 1);
  // Keeps k + 1 within the final rest point even if x rounds up to peaks + 1.
  const int k = std::min(peaks, static_cast<int>(x));
  const float u = x - static_cast<float>(k);
  const float smooth = 0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * u);
  return point(k) + (point(k + 1) - point(k)) * smooth;
}

PunchTween::PunchTween(const Object* target, std::function<Vec3()> getter, std::function<void(const Vec3&)> setter,
                       const Vec3& punch, float duration, int vibrato, float elasticity)
    : Tween(target, duration),
      _getter(std::move(getter)),
      _setter(std::move(setter)),
      _punch(punch),
      _vibrato(vibrato),
      _elasticity(elasticity) {}

void PunchTween::Startup(bool /*relative: a punch is always about its start*/) {
  _start = _getter ? _getter() : Vec3(0.0f);
}

void PunchTween::Apply(float eased) {
  if (!_setter) return;
  const float k = PunchOffset(eased, _vibrato, _elasticity);
  // A zero offset writes the stored start untouched, free of rounding.
  _setter(k == 0.0f ? _start : _start + _punch * k);
}

}  // namespace engine
