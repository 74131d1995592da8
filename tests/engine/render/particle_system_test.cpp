/*
 * Steps worlds at a fixed 60 frames a second and checks how many particles a system holds, how
 * long they live and where their randomness comes from. A new component plays a burst at once, so
 * tests of other settings first clear it. The last two tests compare seeded worlds: effects must
 * leave the game's generator untouched, yet repeat for the same seed.
 */
#include <gtest/gtest.h>

#include <vector>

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
  // With the step above this makes 61 frames, just over one second.
  for (int i = 0; i < 60; ++i) w.Step(kFrame);
  EXPECT_TRUE(ps->Particles().empty()) << "all gone after the longest lifetime";
  EXPECT_FALSE(ps->IsBusy());
}

TEST(ParticleSystem, LoopingEmitsAtItsRateUntilStopped) {
  engine::World w;
  auto* ps = w.CreateObject("trail")->AddComponent<engine::ParticleSystem>();
  // Passing true also removes the live particles, here the burst from awake; the plain Stop()
  // further down leaves them.
  ps->Stop(true);
  ps->burst = 0;
  ps->loop = true;
  ps->rate = 30.0f;
  // Longer than the 1.5 seconds simulated, so no particle expires and the count equals the number
  // emitted.
  ps->lifetime = 10.0f;
  ps->Play();
  for (int i = 0; i < 60; ++i) w.Step(kFrame);
  // 60 frames of 1/60 s at 30 per second give 30; the tolerance of one allows for rounding in the
  // summed frame times.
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
  // Equal next draws from equal seeds show that the burst in a took nothing from the generator.
  EXPECT_EQ(a.Rng().Range(0, 1000000), b.Rng().Range(0, 1000000));
}

// Object ids run across the worlds of a process; a burst must not depend on how
// many objects another world made first, nor differ between two seeded worlds.
TEST(ParticleSystem, ASeededBurstIsTheSameWhateverElseTheProcessCreated) {
  // Returns the burst's velocities as one flat list, three numbers per particle, after another
  // world has used up some object ids.
  auto burst = [](int othersFirst) {
    engine::World other;
    for (int i = 0; i < othersFirst; ++i) other.CreateObject("other");
    engine::World w;
    w.Rng().Seed(9);
    w.CreateObject("ground");
    std::vector<float> velocities;
    for (const auto& p : w.CreateObject("fx")->AddComponent<engine::ParticleSystem>()->Particles())
      velocities.insert(velocities.end(), {p.velocity.x, p.velocity.y, p.velocity.z});
    return velocities;
  };
  const auto lone = burst(0);
  // Guards the comparisons below, since two empty lists would be equal too.
  ASSERT_EQ(lone.size(), 3u * 20);
  EXPECT_EQ(burst(1), lone);
  EXPECT_EQ(burst(7), lone);

  engine::World a, b;
  a.Rng().Seed(1);
  b.Rng().Seed(2);
  const auto* pa = a.CreateObject("fx")->AddComponent<engine::ParticleSystem>();
  const auto* pb = b.CreateObject("fx")->AddComponent<engine::ParticleSystem>();
  EXPECT_NE(pa->Particles().front().velocity, pb->Particles().front().velocity) << "another seed, another burst";
}
