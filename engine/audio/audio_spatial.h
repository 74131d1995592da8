#pragma once
// How a voice's loudness and direction depend on where it is: spatial blend,
// distance roll-off and panning. Both devices use these functions, so the
// silent device reports the loudness OpenAL would play.
//
// Distances are metres. With roll-off:
//   Logarithmic  gain = minDistance / d, d clamped to [minDistance, maxDistance]
//                (full volume inside minDistance; stays at minDistance /
//                maxDistance beyond maxDistance)
//   Linear       1 inside minDistance, falling in a straight line to 0 at maxDistance
//   Custom       a curve the caller evaluates per frame (see EvaluateRolloffCurve),
//                handed over as VoiceSpatial::customGain
// and the voice's gain is scaled by lerp(1, rolloffGain, spatialBlend).
#include <span>

#include "engine/core/math.h"

namespace engine {

enum class RolloffMode { Logarithmic = 0, Linear = 1, Custom = 2 };

const char* ToString(RolloffMode mode);

struct VoiceSpatial {
  Vec3 position{0.0f};      // world position, metres
  float spatialBlend = 0;   // [0, 1]: 0 plays as 2D (no roll-off, centred), 1 fully 3D
  float minDistance = 1;    // metres, [Limit: > 0]
  float maxDistance = 500;  // metres, [Limit: >= minDistance]
  RolloffMode rolloff = RolloffMode::Logarithmic;
  float customGain = 1;     // Custom only: the curve's value for this frame, [0, 1]

  bool operator==(const VoiceSpatial&) const = default;
};

// Roll-off gain at `distance` metres, ignoring the blend. Out-of-range
// settings are clamped (minDistance to >= 0.01, maxDistance to >= minDistance).
float RolloffGain(const VoiceSpatial& spatial, float distance);

// Gain factor of a voice heard by a listener at `listener`: lerp(1, RolloffGain, blend).
float SpatialGain(const VoiceSpatial& spatial, const Vec3& listener);

// A custom roll-off curve: keys (x = distance / maxDistance, y = gain) in
// increasing x, evaluated piecewise linearly and held flat before the first and
// after the last key. An empty curve gives 1 (no attenuation).
float EvaluateRolloffCurve(std::span<const Vec2> keys, float distanceFraction);

// Unit direction in the listener's frame (x right, y up, z forward) that a
// voice should pan towards: straight ahead for a 2D voice, towards the source
// for a 3D one, in between for a partial blend.
Vec3 PanDirection(const VoiceSpatial& spatial, const Vec3& listenerPosition, const Quat& listenerRotation);

}  // namespace engine
