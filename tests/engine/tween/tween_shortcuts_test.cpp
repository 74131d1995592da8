/*
 * Checks the transform shortcuts by stepping a World and comparing the transform with poses worked
 * out by hand. A shortcut call registers a tween on the transform's object; later frames, or
 * CompleteTweens, then move the transform. End positions and scales are compared exactly, poses on
 * the way with a tolerance. Rotations are judged by the forward vector, which is the same after a
 * full turn.
 */
#include "engine/tween/tween_shortcuts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/scene/world.h"
#include "engine/tween/tween_system.h"

using engine::Ease;
using engine::LoopType;
using engine::RotateMode;
using engine::SceneObject;
using engine::Transform;
using engine::TweenHandle;
using engine::TweenSystem;
using engine::Vec3;
using engine::World;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Adding 0.5 before the cast rounds to the nearest frame count, so a quotient just under a whole
// number does not lose a frame: 0.5 s at 1/60 s gives 30 steps.
void RunFor(World& world, float seconds, float frame = kFrame) {
  for (int i = 0, n = static_cast<int>(seconds / frame + 0.5f); i < n; ++i) world.Step(frame);
}

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance, const std::string& what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " axis " << i;
}

}  // namespace

TEST(TweenShortcuts, HopOfLocalHeightYoyosUpAndBackExactlyToTheStart) {
  // Two yoyo loops of 0.2 s at 60 frames a second, from a height that is not exact in binary.
  World world;
  SceneObject* body = world.CreateObject("body");
  Transform& t = body->GetTransform();
  t.SetLocalPosition({1.0f, 0.3f, -2.0f});
  int completes = 0;
  engine::DoLocalMoveY(t, 0.3f + 1.0f, 0.2f).SetLoops(2, LoopType::Yoyo).OnComplete([&] { ++completes; });
  float highest = 0.0f;
  // The two loops take 24 frames; the other six show that the finished tween neither moves the
  // transform nor completes again.
  for (int i = 0; i < 30; ++i) {
    world.Step(kFrame);
    highest = std::max(highest, t.LocalPosition().y);
    // 23 frames have run here, 0.383 s, so the second loop is one frame short of its end.
    if (i == 22) {
      EXPECT_EQ(completes, 0) << "0.4 s in all";
    }
  }
  EXPECT_NEAR(highest, 1.3f, 1e-3f);
  EXPECT_EQ(t.LocalPosition(), Vec3(1.0f, 0.3f, -2.0f)) << "exactly back, other axes untouched";
  EXPECT_EQ(completes, 1);
}

TEST(TweenShortcuts, PunchScaleSwingsAroundTheStartAndEndsExactlyOnIt) {
  struct Case {
    int vibrato;
    float elasticity;
    bool goesBelowStart;
  };
  for (const Case& c : {Case{10, 1.0f, true}, Case{1, 0.0f, false}, Case{0, 0.0f, false}}) {
    World world;
    Transform& t = world.CreateObject("label")->GetTransform();
    const Vec3 start(1.3f, 0.7f, 2.1f);
    t.SetLocalScale(start);
    // A different punch on each axis, so the final exact comparison covers three unequal values.
    const Vec3 punch = start / 3.0f;
    int completes = 0;
    engine::DoPunchScale(t, punch, 0.5f, c.vibrato, c.elasticity).OnComplete([&] { ++completes; });
    float lo = 1e9f, hi = -1e9f;
    // 700 steps of 1 ms pass the 0.5 s duration, so the checks after the loop see the tween at
    // rest.
    for (int i = 0; i < 700; ++i) {
      world.Step(0.001f);  // fine frames: the test is about the shape, not the frame rate
      // Offset from the start in punch units: 0 is the start scale, 1 is start + punch.
      const float k = (t.LocalScale().x - start.x) / punch.x;
      lo = std::min(lo, k);
      hi = std::max(hi, k);
    }
    EXPECT_GT(hi, 0.9f) << "vibrato " << c.vibrato << ": the first swing nearly reaches start + punch";
    EXPECT_LE(hi, 1.0f + 1e-5f);
    if (c.goesBelowStart) {
      EXPECT_LT(lo, -0.5f) << "elastic swings pass the start";
    } else {
      EXPECT_GE(lo, -1e-5f) << "no elasticity: never below the start";
    }
    EXPECT_EQ(t.LocalScale(), start) << "vibrato " << c.vibrato;
    EXPECT_EQ(completes, 1);
  }
}

TEST(TweenShortcuts, KillAndCompleteOfATransformReachItsTweens) {
  World world;
  SceneObject* o = world.CreateObject("o");
  Transform& t = o->GetTransform();
  engine::DoMove(t, {4, 0, 0}, 1.0f);
  engine::DoScale(t, 2.0f, 1.0f);
  engine::DoLocalRotate(t, {0, 90, 0}, 1.0f);
  auto& tweens = world.GetSystem<TweenSystem>();
  EXPECT_EQ(tweens.ActiveCount(o), 3) << "the target of a transform tween is its object";
  RunFor(world, 0.25f);
  // Completes all three after a quarter of their time; the checks below need the end poses without
  // another Step.
  EXPECT_EQ(engine::CompleteTweens(t), 3);
  EXPECT_EQ(t.Position(), Vec3(4, 0, 0));
  EXPECT_EQ(t.LocalScale(), Vec3(2.0f));
  ExpectNear(t.Forward(), {1, 0, 0}, 1e-5f, "yaw 90 faces +X");

  engine::DoMoveZ(t, 3.0f, 1.0f).SetEase(Ease::Linear);
  engine::DoMoveX(t, 0.0f, 1.0f).SetEase(Ease::Linear);  // another axis: both apply
  RunFor(world, 0.5f);
  EXPECT_EQ(engine::KillTweens(t), 2);
  const Vec3 stopped = t.Position();
  // X has gone from 4 halfway to 0, and Z from 0 halfway to 3.
  ExpectNear(stopped, {2, 0, 1.5f}, 1e-4f, "halfway on both axes");
  RunFor(world, 1.0f);
  EXPECT_EQ(t.Position(), stopped);
}

TEST(TweenShortcuts, RotationModesTurnTheRightWay) {
  struct Case {
    RotateMode mode;
    Vec3 degrees;
    bool relative;
    float atSeconds;  // of a 2 s linear tween
    float expectedYaw;
  };
  // The yaw starts at 10 degrees and the tween is linear, so the expected yaw is 10 plus the turn
  // times atSeconds / 2. For 10 -> 730 at 0.5 s that is 10 + 720 / 4 = 190.
  const Case cases[] = {
      {RotateMode::Fast, {0, 270, 0}, false, 1.0f, 10.0f - 50.0f},    // the short way, -100 in all
      {RotateMode::FastBeyond360, {0, 730, 0}, false, 0.5f, 190.0f},  // 10 -> 730 the long way
      {RotateMode::FastBeyond360, {0, 360, 0}, true, 0.5f, 10.0f + 90.0f},
      {RotateMode::WorldAxisAdd, {0, 360, 0}, false, 1.5f, 10.0f + 270.0f},
      {RotateMode::LocalAxisAdd, {0, -90, 0}, false, 1.0f, 10.0f - 45.0f},
  };
  for (const Case& c : cases) {
    World world;
    Transform& t = world.CreateObject("o")->GetTransform();
    t.SetEulerAngles({0, 10, 0});
    TweenHandle h = engine::DoRotate(t, c.degrees, 2.0f, c.mode).SetEase(Ease::Linear).SetRelative(c.relative);
    // Quarter-second frames divide each sample time evenly, so the pose is read at exactly that
    // time.
    RunFor(world, c.atSeconds, 0.25f);
    const float yaw = glm::radians(c.expectedYaw);
    // Yaw 0 faces +Z and 90 faces +X, hence sine on X and cosine on Z.
    ExpectNear(t.Forward(), {std::sin(yaw), 0, std::cos(yaw)}, 1e-4f,
               "mode " + std::to_string(static_cast<int>(c.mode)));
  }
}

TEST(TweenShortcuts, AFullTurnLoopsWithoutASeam) {
  // A spinning object: +360 about the world's vertical, restart loops, Flash ease.
  World world;
  Transform& t = world.CreateObject("spinner")->GetTransform();
  engine::DoRotate(t, {0, 360, 0}, 2.0f, RotateMode::WorldAxisAdd)
      .SetLoops(engine::kInfiniteLoops, LoopType::Restart)
      .SetEase(Ease::Flash);
  float lastYaw = 0.0f, largestStep = 0.0f;
  // 300 frames are 5 s, two and a half turns, so the loop boundary is crossed twice.
  for (int i = 0; i < 300; ++i) {
    world.Step(kFrame);
    const float yaw = engine::YawOf(t.Forward());
    float step = yaw - lastYaw;
    // Undoes the wrap of the yaw angle: a step from 179 to -178 reads as -357 and becomes 3.
    if (step < -180.0f) step += 360.0f;
    largestStep = std::max(largestStep, std::abs(step));
    lastYaw = yaw;
  }
  EXPECT_NEAR(largestStep, 3.0f, 0.01f) << "3 degrees per frame, also across the loop boundary";
}
