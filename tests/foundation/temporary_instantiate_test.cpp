/*
 * Checks that TemporaryInstantiate makes parentless copies of a template and removes them after a
 * lifetime in game time. The fixture parses a small template in its own world, and FramesUntilGone
 * steps that world until the copy's Ref turns false, which makes frames times kFrame the real time
 * it lived.
 */
#include <gtest/gtest.h>

#include "engine/data/template.h"
#include "engine/scene/world.h"
#include "foundation/temporary_instantiate.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

engine::TemplatePtr EffectTemplate(engine::World& w) {
  std::string error;
  auto tpl = engine::ParseTemplate(w, "Fx/Test", "Fx/Test.json", R"({"name": "Burst", "rotation": [0, 90, 0]})", error);
  EXPECT_TRUE(tpl) << error;
  return tpl;
}

struct Fixture {
  engine::World world;
  TemporaryInstantiate* service = world.CreateObject("services")->AddComponent<TemporaryInstantiate>();
  engine::TemplatePtr fx = EffectTemplate(world);
};

int FramesUntilGone(engine::World& w, const engine::Ref<engine::SceneObject>& copy) {
  int frames = 0;
  // The cap, about 33 s of frames, keeps a copy that never goes from hanging the test.
  while (copy && frames < 2000) {
    w.Step(kFrame);
    ++frames;
  }
  return frames;
}

}  // namespace

TEST(TemporaryInstantiate, TheCopyOutlivesItsCallerAndGoesAfterItsGameTime) {
  Fixture f;
  engine::SceneObject* map = f.world.CreateObject("map");
  engine::Ref<engine::SceneObject> copy =
      f.service->Instantiate(f.fx, {1, 0, 2}, engine::QuatFromYaw(90), 2.0f);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Parent(), nullptr);
  EXPECT_NEAR(copy->GetTransform().Position().z, 2.0f, 1e-5f);
  f.world.DestroyImmediate(map);  // the level is rebuilt
  EXPECT_NEAR(FramesUntilGone(f.world, copy) * kFrame, 2.0, 2 * kFrame);
}

TEST(TemporaryInstantiate, SlowMotionStretchesTheLifetimeInRealTime) {
  Fixture f;
  f.world.GetTime().SetTimeScale(0.5f);
  engine::Ref<engine::SceneObject> copy = f.service->Instantiate(f.fx, {}, engine::kIdentityQuat, 1.0f);
  // One second of game time at half speed is 2 s of real time, about 120 frames.
  EXPECT_NEAR(FramesUntilGone(f.world, copy) * kFrame, 2.0, 2 * kFrame);
}

TEST(TemporaryInstantiate, ACopyDestroyedEarlyLeavesTheServiceUnaffected) {
  Fixture f;
  engine::Ref<engine::SceneObject> copy = f.service->Instantiate(f.fx, {}, engine::kIdentityQuat, 0.5f);
  f.world.Destroy(copy.Get());
  // One second of frames runs past the 0.5 s lifetime, so its end is reached with the copy already
  // gone.
  for (int i = 0; i < 60; ++i) f.world.Step(kFrame);
  EXPECT_TRUE(f.service->IsAlive());
  engine::Ref<engine::SceneObject> next = f.service->Instantiate(f.fx, {}, engine::kIdentityQuat, 0.5f);
  // A full 0.5 s is about 30 frames; more than 20 shows that the new copy isn't cut short.
  EXPECT_GT(FramesUntilGone(f.world, next), 20);
}
