/*
 * Checks the camera's mapping between world and screen, and the choice of a world's main camera.
 * The projection tests fix the conventions: x grows to the right, y upwards, and z is the depth
 * along the view, negative behind the camera. The selection tests change tags, activity and
 * enabled state, and ask Camera::Main again after each step, so their order matters.
 */
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/scene/world.h"

TEST(Camera, ProjectsWithPlusXOnTheRightWhenLookingAlongPlusZ) {
  engine::World w;
  auto* cam = w.CreateObject("cam")->AddComponent<engine::Camera>();
  const float W = 1280, H = 720;
  const engine::Vec3 centre = cam->WorldToScreenPoint({0, 0, 10}, W, H);
  EXPECT_NEAR(centre.x, W / 2, 1e-3);
  EXPECT_NEAR(centre.y, H / 2, 1e-3);
  EXPECT_NEAR(centre.z, 10, 1e-4);
  EXPECT_GT(cam->WorldToScreenPoint({3, 0, 10}, W, H).x, W / 2) << "+X is on the right";
  EXPECT_GT(cam->WorldToScreenPoint({0, 3, 10}, W, H).y, H / 2) << "+Y is up";
  EXPECT_LT(cam->WorldToScreenPoint({0, 0, -5}, W, H).z, 0) << "behind the camera";

  // A yaw of 90 degrees turns the view from +Z to +X, which brings +Z round to the left.
  cam->GetTransform().SetRotation(engine::QuatFromYaw(90));  // now looking along +X
  EXPECT_NEAR(cam->WorldToScreenPoint({10, 0, 0}, W, H).x, W / 2, 1e-3);
  EXPECT_LT(cam->WorldToScreenPoint({10, 0, 3}, W, H).x, W / 2) << "+Z is on the left when facing +X";
}

TEST(Camera, ScreenPointRayPassesThroughTheProjectedPoint) {
  engine::World w;
  auto* cam = w.CreateObject("cam")->AddComponent<engine::Camera>();
  cam->GetTransform().SetPosition({2, 10, -8});
  cam->GetTransform().SetEulerAngles({45, 20, 0});
  const engine::Vec3 target(4, 0, 3);
  const engine::Vec3 s = cam->WorldToScreenPoint(target, 800, 600);
  // Only the pixel is passed on; the depth in s.z is dropped, so the ray can be checked only for
  // passing through the target.
  const engine::Ray ray = cam->ScreenPointToRay({s.x, s.y}, 800, 600);
  const engine::Vec3 toTarget = target - ray.origin;
  // The dot product is the distance along the ray to the point nearest the target, which holds
  // only for a direction of unit length.
  const engine::Vec3 closest = ray.origin + ray.direction * glm::dot(toTarget, ray.direction);
  EXPECT_LT(glm::length(closest - target), 1e-3f);
}

TEST(Camera, MainPrefersTheTaggedCameraAndSkipsInactiveOnes) {
  engine::World w;
  auto* a = w.CreateObject("a")->AddComponent<engine::Camera>();
  auto* b = w.CreateObject("b")->AddComponent<engine::Camera>();
  EXPECT_EQ(engine::Camera::Main(w), a);
  b->Owner().SetTag("MainCamera");
  EXPECT_EQ(engine::Camera::Main(w), b);
  b->Owner().SetActive(false);
  EXPECT_EQ(engine::Camera::Main(w), a);
  // The camera left over, b, is still inactive, so there is none to return.
  w.DestroyImmediate(&a->Owner());
  EXPECT_EQ(engine::Camera::Main(w), nullptr);
}

TEST(Camera, ReEnablingPutsACameraLastOnceAndForgetsDestroyedOnes) {
  engine::World w;
  auto* a = w.CreateObject("a")->AddComponent<engine::Camera>();
  auto* b = w.CreateObject("b")->AddComponent<engine::Camera>();
  a->SetEnabled(false);
  a->SetEnabled(true);
  EXPECT_EQ(engine::Camera::Main(w), b) << "the list keeps the enable order";
  a->SetEnabled(false);
  a->SetEnabled(true);  // twice without a read in between: still one entry
  w.DestroyImmediate(&b->Owner());
  EXPECT_EQ(engine::Camera::Main(w), a);
  // A second entry for a would survive this and be returned below.
  a->SetEnabled(false);
  EXPECT_EQ(engine::Camera::Main(w), nullptr) << "no stale entry brings it back";
}
