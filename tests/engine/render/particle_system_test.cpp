#include <gtest/gtest.h>

#include "engine/render/particle_system.h"
#include "engine/scene/world.h"

namespace {
constexpr float kFrame = 1.0f / 60.0f;
}

TEST(ParticleSystem, ABurstRisesFallsAndEndsWithinItsLifetime) {
  engine::World w;
  auto* o = w.CreateObject("fx");
  auto* ps = o->AddComponent<engine::ParticleSystem>();
  ASSERT_EQ(ps->Particles().size(), 20u) << "plays its burst on awake";
  EXPECT_TRUE(ps->IsBusy());
  w.Step(kFrame);
  for (const auto& p : ps->Particles()) EXPECT_GE(p.position.y, 0.0f) << "a burst goes up first";
  for (int i = 0; i < 60; ++i) w.Step(kFrame);
  EXPECT_TRUE(ps->Particles().empty()) << "all gone after the longest lifetime";
  EXPECT_FALSE(ps->IsBusy());
}

TEST(ParticleSystem, LoopingEmitsAtItsRateUntilStopped) {
  engine::World w;
  auto* ps = w.CreateObject("trail")->AddComponent<engine::ParticleSystem>();
  ps->Stop(true);
  ps->burst = 0;
  ps->loop = true;
  ps->rate = 30.0f;
  ps->lifetime = 10.0f;
  ps->Play();
  for (int i = 0; i < 60; ++i) w.Step(kFrame);
  EXPECT_NEAR(static_cast<float>(ps->Particles().size()), 30.0f, 1.0f);
  ps->Stop();
  const size_t n = ps->Particles().size();
  for (int i = 0; i < 30; ++i) w.Step(kFrame);
  EXPECT_EQ(ps->Particles().size(), n) << "stopped: no more emitted, live ones stay";
  ps->Stop(true);
  EXPECT_TRUE(ps->Particles().empty());
}

TEST(ParticleSystem, EffectsDoNotDrawFromTheGamesGenerator) {
  engine::World a, b;
  a.Rng().Seed(5);
  b.Rng().Seed(5);
  a.CreateObject("fx")->AddComponent<engine::ParticleSystem>();
  EXPECT_EQ(a.Rng().Range(0, 1000000), b.Rng().Range(0, 1000000));
}
