/*
 * Steps worlds by fixed amounts and checks that an animator's playback time adds up its own
 * world's scaled time multiplied by its speed.
 */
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
  // Sixty steps of 1/60 s are one second of game time, and speed 2 makes it two seconds of
  // playback.
  for (int i = 0; i < 60; ++i) w.Step(1.0f / 60.0f);
  EXPECT_NEAR(a->PlaybackTime(), 2.0f, 1e-3f);
  w.GetTime().SetTimeScale(0.0f);
  const float t = a->PlaybackTime();
  for (int i = 0; i < 60; ++i) w.Step(1.0f / 60.0f);
  EXPECT_FLOAT_EQ(a->PlaybackTime(), t);
}

TEST(Animator, PlaybackFollowsItsOwnWorldsClock) {
  // Two worlds at different paces; one is frozen while the other plays on.
  engine::World a, b;
  auto* animA = a.CreateObject("dino")->AddComponent<engine::Animator>();
  engine::SceneObject* later = b.CreateObject("dino");
  later->SetActive(false);
  auto* animB = later->AddComponent<engine::Animator>();
  later->SetActive(true);
  b.GetTime().SetTimeScale(0.5f);
  // World a gets 30 / 60 = 0.5 s. World b gets 30 / 30 = 1 s, halved by its time scale, so both
  // animators end at 0.5.
  for (int i = 0; i < 30; ++i) {
    a.Step(1.0f / 60.0f);
    b.Step(1.0f / 30.0f);
  }
  EXPECT_NEAR(animA->PlaybackTime(), 0.5f, 1e-3f);
  EXPECT_NEAR(animB->PlaybackTime(), 0.5f, 1e-3f);
  a.GetTime().SetTimeScale(0.0f);
  for (int i = 0; i < 30; ++i) {
    a.Step(1.0f / 60.0f);
    b.Step(1.0f / 30.0f);
  }
  EXPECT_NEAR(animA->PlaybackTime(), 0.5f, 1e-3f);
  EXPECT_NEAR(animB->PlaybackTime(), 1.0f, 1e-3f);
}
