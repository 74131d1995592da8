#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/scene/world.h"

TEST(Animator, ParametersDefaultToFalseAndPlaybackFollowsGameTimeAndSpeed) {
  engine::World w;
  auto* a = w.CreateObject("dino")->AddComponent<engine::Animator>();
  EXPECT_FALSE(a->GetBool("isRunning"));
  a->SetBool("isRunning", true);
  EXPECT_TRUE(a->GetBool("isRunning"));
  a->speed = 2.0f;
  for (int i = 0; i < 60; ++i) w.Step(1.0f / 60.0f);
  EXPECT_NEAR(a->PlaybackTime(), 2.0f, 1e-3f);
  w.GetTime().SetTimeScale(0.0f);
  const float t = a->PlaybackTime();
  for (int i = 0; i < 60; ++i) w.Step(1.0f / 60.0f);
  EXPECT_FLOAT_EQ(a->PlaybackTime(), t);
}
