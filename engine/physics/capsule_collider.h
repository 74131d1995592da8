#pragma once
// Capsule collider: a cylinder with hemispherical caps along one local axis.
// Under scale the height follows the scale of its axis and the radius the
// larger of the two other axes' scales. A height below twice the radius gives
// a sphere.
#include "engine/physics/collider.h"

namespace engine {

class CapsuleCollider : public Collider {
 public:
  // Metres before scale. [Limit: >= 0]
  float radius = 0.5f;
  // Total length along the axis, caps included, metres before scale. [Limit: >= 0]
  float height = 2.0f;
  // Axis: 0 = X, 1 = Y, 2 = Z (local). [Limit: 0..2]
  int direction = 1;

  void SetRadius(float metres);
  void SetHeight(float metres);
  void SetDirection(int axis);
  ColliderShape Shape(const Vec3& scale) const override;
  std::string Validate() const override;
};

}  // namespace engine
