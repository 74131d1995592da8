/*
 * Checks the distance and direction arithmetic by calling it directly, with no world or device.
 * The pan direction, the rolloff curve and the final gain are each given plain values, including
 * degenerate ones.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio_spatial.h"

using namespace engine;

namespace {

// The expected result is a unit vector: the source's direction in the listener's frame, mixed with
// straight ahead by the blend. Distance drops out, and a source at the listener, which has no
// direction, counts as straight ahead.
TEST(AudioSpatial, PanPointsAtTheSourceInTheListenersFrame) {
  // Listener frame: x right, y up, z forward. The engine's yaw 90 faces +X.
  struct Case {
    const char* what;
    Vec3 source;
    float blend;
    Quat listener;
    Vec3 expected;
  };
  const Case cases[] = {
      {"source to the right", {5, 0, 0}, 1, kIdentityQuat, {1, 0, 0}},
      {"source behind", {0, 0, -3}, 1, kIdentityQuat, {0, 0, -1}},
      {"2D ignores where it is", {5, 0, 0}, 0, kIdentityQuat, {0, 0, 1}},
      {"half blend pans half way", {5, 0, 0}, 0.5f, kIdentityQuat, glm::normalize(Vec3(0.5f, 0, 0.5f))},
      {"listener turned to face +X sees it ahead", {5, 0, 0}, 1, QuatFromYaw(90), {0, 0, 1}},
      {"listener facing +X has -Z on its right", {0, 0, -5}, 1, QuatFromYaw(90), {1, 0, 0}},
      {"a source at the listener is centred", {0, 0, 0}, 1, kIdentityQuat, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    VoiceSpatial s;
    s.position = c.source;
    s.spatialBlend = c.blend;
    const Vec3 d = PanDirection(s, Vec3(0.0f), c.listener);
    EXPECT_NEAR(glm::length(d - c.expected), 0.0f, 1e-5f) << c.what << ": got " << d.x << ", " << d.y << ", " << d.z;
  }
}

// Two points share x = 0.6 and form a step. At 0.6 itself the first one counts, 0.2; beyond it the
// curve starts from 0.1, so 0.8 gives 0.05.
TEST(AudioSpatial, RolloffCurveInterpolatesAndHoldsItsEnds) {
  const std::vector<Vec2> curve{{0.2f, 1.0f}, {0.6f, 0.2f}, {0.6f, 0.1f}, {1.0f, 0.0f}};
  struct Case {
    float x, expected;
  };
  for (const Case& c : {Case{-1, 1}, Case{0, 1}, Case{0.2f, 1}, Case{0.4f, 0.6f}, Case{0.6f, 0.2f},
                        Case{0.8f, 0.05f}, Case{3, 0}}) {
    EXPECT_NEAR(EvaluateRolloffCurve(curve, c.x), c.expected, 1e-5f) << "at " << c.x;
  }
  EXPECT_EQ(EvaluateRolloffCurve({}, 0.5f), 1.0f) << "no curve, no attenuation";
}

TEST(AudioSpatial, BadDistanceSettingsStayAudibleAndFinite) {
  VoiceSpatial s;
  // With a blend of 0 distance would not matter and the bad settings would go untested.
  s.spatialBlend = 1;
  for (RolloffMode mode : {RolloffMode::Logarithmic, RolloffMode::Linear}) {
    s.rolloff = mode;
    for (auto [minD, maxD] : {std::pair{0.0f, 10.0f}, {-3.0f, 10.0f}, {5.0f, 2.0f}, {NAN, NAN}}) {
      s.minDistance = minD;
      s.maxDistance = maxD;
      const float near = SpatialGain(s, s.position);
      const float far = SpatialGain(s, s.position + Vec3(1000, 0, 0));
      EXPECT_FLOAT_EQ(near, 1.0f) << ToString(mode) << " " << minD << ".." << maxD;
      // Also rejects NaN, since any comparison with it is false.
      EXPECT_TRUE(far >= 0.0f && far <= 1.0f) << ToString(mode) << " " << minD << ".." << maxD;
    }
  }
}

}  // namespace
