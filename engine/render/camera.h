#pragma once
// Camera: where the picture is taken from. The desktop renderer draws from the
// main camera; game code projects world points to the screen with it.
//
// Conventions: looks along its object's +Z (forward), y up; vertical field of
// view in degrees; clip planes in metres. Screen points are pixels with the
// origin at the bottom-left, y up, and z the distance in front of the camera.
#include <optional>

#include "engine/core/math.h"
#include "engine/scene/enabled_list.h"
#include "engine/scene/component.h"

namespace engine {

class World;

struct Ray {
  Vec3 origin;
  Vec3 direction;  // unit
};

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // degrees, vertical [Limit: 1..179]
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  Color backgroundColor{0.55f, 0.75f, 0.95f, 1.0f};

  Mat4 ViewMatrix() const;
  // Right-handed clip space of OpenGL; `aspect` = width / height.
  Mat4 ProjectionMatrix(float aspect) const;
  // Pixel position (origin bottom-left) and depth in metres; z < 0 is behind the camera.
  Vec3 WorldToScreenPoint(const Vec3& world, float screenWidth, float screenHeight) const;
  Ray ScreenPointToRay(const Vec2& pixel, float screenWidth, float screenHeight) const;

  // The camera that draws: the first active, enabled camera tagged "MainCamera",
  // else the first active, enabled camera; null when there is none.
  static Camera* Main(const World& world);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  EnabledMark _enabledMark;
};

}  // namespace engine
