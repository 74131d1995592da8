/*
 * Drives a real world at 60 frames a second and checks where the camera brain puts the output
 * camera: framing distance, choice and blending of the live virtual camera, and impulse shake.
 * Each test builds its own Rig, whose two virtual cameras follow one target. Settings made on a
 * virtual camera or an impulse source reach the camera position only through World::Step, so the
 * tests change something, step, and then measure. Impulse listeners are the exception and are
 * checked without a step.
 */
#include <gtest/gtest.h>

#include "engine/camera_rig/camera_brain.h"
#include "engine/camera_rig/impulse_source.h"
#include "engine/camera_rig/virtual_camera.h"
#include "engine/render/camera.h"
#include "engine/scene/world.h"

namespace {
constexpr float kFrame = 1.0f / 60.0f;

struct Rig {
  engine::World world;
  engine::SceneObject* target = world.CreateObject("target");
  engine::CameraBrain* brain;
  engine::VirtualCamera* game;
  engine::VirtualCamera* select;
  Rig() {
    engine::RegisterCameraRigComponents();
    auto* camObj = world.CreateObject("camera");
    camObj->AddComponent<engine::Camera>();
    brain = camObj->AddComponent<engine::CameraBrain>();
    game = MakeVirtual("game", 20.0f);
    select = MakeVirtual("select", 8.0f);
    // Leaves game as the one enabled virtual camera, so it is live after the first Step.
    select->SetEnabled(false);
  }
  engine::VirtualCamera* MakeVirtual(const char* name, float distance) {
    auto* o = world.CreateObject(name);
    o->GetTransform().SetEulerAngles({45, 0, 0});
    auto* vc = o->AddComponent<engine::VirtualCamera>();
    vc->body.cameraDistance = distance;
    // Without damping the body reaches its full distance in one Step, which lets the tests compare
    // distances right after it.
    vc->body.damping = engine::Vec3(0.0f);
    vc->follow = target;
    return vc;
  }
  engine::Vec3 CameraPos() { return brain->GetTransform().Position(); }
};
}  // namespace

TEST(CameraRig, FramingBodyStandsItsDistanceBehindTheTargetAlongItsForward) {
  Rig r;
  r.target->GetTransform().SetPosition({5, 0, 7});
  r.world.Step(kFrame);
  const engine::Vec3 toTarget = r.target->GetTransform().Position() - r.CameraPos();
  EXPECT_NEAR(glm::length(toTarget), 20.0f, 1e-3f);
  EXPECT_NEAR(glm::dot(glm::normalize(toTarget), r.brain->GetTransform().Forward()), 1.0f, 1e-4f)
      << "the target is at the centre of the view";
  r.game->body.cameraDistance = 24.0f;
  r.world.Step(kFrame);
  EXPECT_NEAR(glm::length(r.target->GetTransform().Position() - r.CameraPos()), 24.0f, 1e-3f);
}

TEST(CameraRig, TheLiveCameraFollowsPriorityThenLastEnabledAndBlends) {
  Rig r;
  r.world.Step(kFrame);
  EXPECT_EQ(r.brain->Live(), r.game);
  r.select->SetEnabled(true);
  r.game->SetEnabled(false);
  r.world.Step(kFrame);
  EXPECT_EQ(r.brain->Live(), r.select);
  const float midway = glm::length(r.target->GetTransform().Position() - r.CameraPos());
  // One frame after the switch the distance must still lie well above the 8 units of select; a cut
  // would give 8 at once.
  EXPECT_GT(midway, 8.5f) << "blending, not cut";
  // 90 frames are 1.5 s, by which time the blend has to be over.
  for (int i = 0; i < 90; ++i) r.world.Step(kFrame);
  EXPECT_NEAR(glm::length(r.target->GetTransform().Position() - r.CameraPos()), 8.0f, 1e-3f);
}

TEST(CameraRig, AnImpulseShakesThenSettlesExactly) {
  Rig r;
  r.world.Step(kFrame);
  const engine::Vec3 rest = r.CameraPos();
  auto* src = r.brain->Owner().AddComponent<engine::ImpulseSource>();
  src->GenerateImpulse(10.0f);
  float maxOffset = 0;
  // The peak is searched over half a second because a single frame may catch the shake near zero.
  for (int i = 0; i < 30; ++i) {
    r.world.Step(kFrame);
    maxOffset = std::max(maxOffset, glm::length(r.CameraPos() - rest));
  }
  EXPECT_GT(maxOffset, 0.05f);
  for (int i = 0; i < 30; ++i) r.world.Step(kFrame);
  // One second after the impulse the camera must be back at rest, with no drift left over from the
  // shake.
  EXPECT_LT(glm::length(r.CameraPos() - rest), 1e-5f);
}

TEST(CameraRig, TwoWorldsShakeOnlyTheirOwnCameras) {
  Rig shaken, calm;
  shaken.world.Step(kFrame);
  calm.world.Step(kFrame);
  const engine::Vec3 rest = calm.CameraPos();
  shaken.brain->Owner().AddComponent<engine::ImpulseSource>()->GenerateImpulse(10.0f);
  float shakenOffset = 0, calmOffset = 0;
  for (int i = 0; i < 20; ++i) {
    shaken.world.Step(kFrame);
    calm.world.Step(kFrame);
    shakenOffset = std::max(shakenOffset, glm::length(engine::ImpulseSource::Displacement(
                                              shaken.world, shaken.world.GetTime().GameTime())));
    calmOffset = std::max(calmOffset, glm::length(calm.CameraPos() - rest));
  }
  EXPECT_GT(shakenOffset, 0.05f);
  // Compared exactly: the calm camera must compute the same position every frame, so even a tiny
  // leak from the other world shows.
  EXPECT_EQ(calmOffset, 0.0f);
}

TEST(CameraRig, ImpulseListenersHearEachStartedShakeButNotRejectedOnes) {
  Rig r;
  auto* src = r.brain->Owner().AddComponent<engine::ImpulseSource>();
  std::vector<float> heard;
  src->onImpulse.Subscribe([&](float f) { heard.push_back(f); });
  src->GenerateImpulse(5.0f);
  src->GenerateImpulse(-1.0f);
  src->GenerateImpulse(0.0f);
  src->GenerateImpulse(2.5f);
  // No Step runs in this test, so the listeners must be called from within GenerateImpulse itself.
  EXPECT_EQ(heard, (std::vector<float>{5.0f, 2.5f}));
}
