#include "engine/tween/ease.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/tween/punch.h"

using engine::Ease;
using engine::EaseParams;
using engine::Evaluate;

namespace {
Ease EaseAt(int i) { return static_cast<Ease>(i); }
}  // namespace

TEST(TweenEase, EveryCurveStartsAtZeroAndEndsExactlyAtOne) {
  for (int i = 0; i < engine::kEaseCount; ++i) {
    const Ease e = EaseAt(i);
    EXPECT_EQ(Evaluate(e, 0.0f), 0.0f) << engine::ToString(e);
    EXPECT_EQ(Evaluate(e, 1.0f), 1.0f) << engine::ToString(e);
    // Out of range and NaN progress clamp to the ends.
    EXPECT_EQ(Evaluate(e, -0.5f), 0.0f) << engine::ToString(e);
    EXPECT_EQ(Evaluate(e, 7.0f), 1.0f) << engine::ToString(e);
    EXPECT_EQ(Evaluate(e, std::numeric_limits<float>::quiet_NaN()), 0.0f) << engine::ToString(e);
    // Just inside the ends the curves are continuous (no jump onto the exact end).
    EXPECT_NEAR(Evaluate(e, 1e-6f), 0.0f, 0.01f) << engine::ToString(e);
    EXPECT_NEAR(Evaluate(e, 1.0f - 1e-6f), 1.0f, 0.01f) << engine::ToString(e);
    EXPECT_NE(engine::ToString(e), "?");
  }
}

TEST(TweenEase, CurvesHitTheirKnownValues) {
  struct Case {
    Ease ease;
    float t;
    float expected;
  };
  const Case cases[] = {
      {Ease::Linear, 0.5f, 0.5f},       {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},     {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InOutQuad, 0.75f, 0.875f}, {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},   {Ease::InOutCubic, 0.5f, 0.5f},
      {Ease::InQuart, 0.5f, 0.0625f},   {Ease::OutQuint, 0.5f, 0.96875f},
      {Ease::InSine, 0.5f, 1.0f - std::sqrt(0.5f)},
      {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
      {Ease::InOutSine, 0.5f, 0.5f},    {Ease::InExpo, 0.5f, 0.03125f},
      {Ease::OutExpo, 0.5f, 0.96875f},  {Ease::InOutExpo, 0.5f, 0.5f},
      {Ease::InCirc, 0.6f, 0.2f},       {Ease::OutCirc, 0.4f, 0.8f},
      {Ease::OutBounce, 0.5f, 0.765625f},
      {Ease::InBounce, 0.5f, 0.234375f},
      {Ease::InOutBounce, 0.5f, 0.5f},
      // Back with s = 1.70158 dips about 10% below the start / past the end.
      {Ease::InBack, 0.5f, 0.125f * 2.70158f - 0.25f * 1.70158f},
      {Ease::OutBack, 0.5f, 1.0f - 0.125f * 2.70158f + 0.25f * 1.70158f},
      {Ease::OutElastic, 0.075f, 1.0f},  // a node of its sine (phase shift p / 4)
      {Ease::InOutElastic, 0.5f, 0.5f},
      // Flash curves default to one flash: a single ramp of their shape.
      {Ease::Flash, 0.5f, 0.5f},        {Ease::InFlash, 0.5f, 0.25f},
      {Ease::OutFlash, 0.5f, 0.75f},    {Ease::InOutFlash, 0.25f, 0.125f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5f) << engine::ToString(c.ease) << " at " << c.t;
}

TEST(TweenEase, OvershootingCurvesLeaveTheUnitRange) {
  float minIn = 1, maxOut = 0, maxElastic = 0;
  for (int i = 1; i < 100; ++i) {
    const float t = i / 100.0f;
    minIn = std::min(minIn, Evaluate(Ease::InBack, t));
    maxOut = std::max(maxOut, Evaluate(Ease::OutBack, t));
    maxElastic = std::max(maxElastic, Evaluate(Ease::OutElastic, t));
  }
  EXPECT_NEAR(minIn, -0.1f, 0.01f);
  EXPECT_NEAR(maxOut, 1.1f, 0.01f);
  EXPECT_GT(maxElastic, 1.2f);
  // A larger overshoot goes further.
  EXPECT_LT(Evaluate(Ease::InBack, 0.3f, EaseParams{3.0f, 0.0f}), Evaluate(Ease::InBack, 0.3f));
}

TEST(TweenEase, FlashCountAndPeriodShapeTheFlashes) {
  struct Case {
    float flashes, period, t, expected;
  };
  const Case cases[] = {
      {2, 0, 0.5f, 1.0f},       {2, 0, 0.75f, 0.5f},   {2, 0, 1.0f, 0.0f},  // even count: back at the start
      {3, 0, 1.0f / 3, 1.0f},   {3, 0, 2.0f / 3, 0.0f}, {3, 0, 1.0f, 1.0f},
      {3, -0.5f, 2.0f / 3, 0.5f},  // weaker: the dip only goes half way back
      {5, -0.5f, 2.0f / 5, 0.5f},  {5, -0.5f, 4.0f / 5, 0.875f},
      {5, 0.5f, 2.0f / 5, 0.75f},  // stronger: early dips shallow, the last one full
      {5, 0.5f, 4.0f / 5, 0.0f},
      {0, 0, 0.5f, 0.5f},  // a count below 1 reads as one flash
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Evaluate(Ease::Flash, c.t, EaseParams{c.flashes, c.period}), c.expected, 1e-5f)
        << c.flashes << " flashes, period " << c.period << " at " << c.t;
  // Ramp shapes follow the family member: OutFlash decelerates into each turning point.
  EXPECT_NEAR(Evaluate(Ease::OutFlash, 0.25f, EaseParams{2, 0}), 0.75f, 1e-5f);
  EXPECT_NEAR(Evaluate(Ease::InFlash, 0.25f, EaseParams{2, 0}), 0.25f, 1e-5f);
}

TEST(TweenEase, PunchOffsetRestsAtBothEndsAndSwingsBetween) {
  struct Case {
    int vibrato;
    float elasticity;
    float expectedMin;  // most negative swing, in punch units
  };
  for (const Case& c : {Case{10, 1.0f, -0.91f}, Case{10, 0.0f, 0.0f}, Case{0, 1.0f, 0.0f}, Case{1, 0.5f, -0.25f}}) {
    EXPECT_EQ(engine::PunchOffset(0.0f, c.vibrato, c.elasticity), 0.0f);
    EXPECT_EQ(engine::PunchOffset(1.0f, c.vibrato, c.elasticity), 0.0f);
    float lo = 0, hi = 0;
    for (int i = 1; i < 2000; ++i) {
      const float k = engine::PunchOffset(i / 2000.0f, c.vibrato, c.elasticity);
      lo = std::min(lo, k);
      hi = std::max(hi, k);
    }
    EXPECT_NEAR(hi, 1.0f, 1e-3f) << "the first swing reaches the full punch; vibrato " << c.vibrato;
    EXPECT_NEAR(lo, c.expectedMin, 1e-2f) << "vibrato " << c.vibrato << " elasticity " << c.elasticity;
  }
}
