/*
 * Turns a voice's settings and the listener's pose into a gain and a pan direction, keeping no
 * state between calls. SpatialGain measures the distance, takes the attenuation from RolloffGain
 * and applies it in proportion to the blend; PanDirection applies the same blend to the direction.
 * RolloffGain does not evaluate custom curves itself, so customGain must be filled in beforehand.
 */
#include "engine/audio/audio_spatial.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// NaN reads as the low end, so a bad value never reaches the mixer.
float Clamp(float v, float lo, float hi) { return v >= lo ? std::min(v, hi) : lo; }
}  // namespace

const char* ToString(RolloffMode mode) {
  switch (mode) {
    case RolloffMode::Logarithmic: return "Logarithmic";
    case RolloffMode::Linear: return "Linear";
    case RolloffMode::Custom: return "Custom";
  }
  return "?";
}

float RolloffGain(const VoiceSpatial& s, float distance) {
  // The >= test also sends NaN to 0.01, so the divisor d below stays above zero.
  const float minD = s.minDistance >= 0.01f ? s.minDistance : 0.01f;
  const float maxD = s.maxDistance >= minD ? s.maxDistance : minD;
  const float d = Clamp(distance, minD, maxD);
  switch (s.rolloff) {
    case RolloffMode::Logarithmic:
      return minD / d;
    case RolloffMode::Linear:
      // An empty range would divide zero by zero, so the gain becomes a step. The raw distance is
      // tested because d is already clamped to minD here.
      if (maxD <= minD) return distance <= minD ? 1.0f : 0.0f;
      return 1.0f - (d - minD) / (maxD - minD);
    case RolloffMode::Custom:
      return Clamp(s.customGain, 0.0f, 1.0f);
  }
  return 1.0f;
}

float SpatialGain(const VoiceSpatial& s, const Vec3& listener) {
  const float blend = Clamp(s.spatialBlend, 0.0f, 1.0f);
  if (blend <= 0.0f) return 1.0f;
  const float g = RolloffGain(s, glm::length(s.position - listener));
  return 1.0f + (g - 1.0f) * blend;
}

float EvaluateRolloffCurve(std::span<const Vec2> keys, float x) {
  if (keys.empty()) return 1.0f;
  // Negated so that a NaN x takes the first key's value.
  if (!(x > keys.front().x)) return keys.front().y;
  for (size_t i = 1; i < keys.size(); ++i) {
    const Vec2 a = keys[i - 1], b = keys[i];
    if (x <= b.x) {
      const float span = b.x - a.x;
      // Keys (0, 1) and (0.5, 0.4) at x = 0.25 give 1 - 0.6 * 0.25 / 0.5 = 0.7.
      return span > 0.0f ? a.y + (b.y - a.y) * (x - a.x) / span : b.y;
    }
  }
  return keys.back().y;
}

Vec3 PanDirection(const VoiceSpatial& s, const Vec3& listenerPosition, const Quat& listenerRotation) {
  const Vec3 ahead(0.0f, 0.0f, 1.0f);
  const float blend = Clamp(s.spatialBlend, 0.0f, 1.0f);
  if (blend <= 0.0f) return ahead;
  const Vec3 local = glm::inverse(listenerRotation) * (s.position - listenerPosition);
  const float len = glm::length(local);
  if (!(len > 1e-4f)) return ahead;  // at the listener: no direction to pan to
  // The mix is shorter than a unit vector unless both directions agree or the blend is 1. A source
  // straight behind at blend 0.5 cancels to zero, which the length test below turns into straight
  // ahead.
  const Vec3 mixed = ahead + (local / len - ahead) * blend;
  const float m = glm::length(mixed);
  return m > 1e-4f ? mixed / m : ahead;
}

}  // namespace engine
