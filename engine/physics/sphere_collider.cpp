/*
 * Turns the radius and scale into one sphere shape, and words a complaint about a bad radius
 * without changing it.
 */
#include "engine/physics/sphere_collider.h"

#include <algorithm>
#include <cmath>

namespace engine {

void SphereCollider::SetRadius(float metres) {
  radius = metres;
  FieldsChanged();
}

ColliderShape SphereCollider::Shape(const Vec3& scale) const {
  const Vec3 s = glm::abs(scale);
  ColliderShape shape;
  shape.kind = ColliderShape::Kind::Sphere;
  // Radius -0.5 under scale (1, -3, 2) gives 0.5 * 3 = 1.5.
  shape.radius = std::abs(radius) * std::max(s.x, std::max(s.y, s.z));
  return shape;
}

std::string SphereCollider::Validate() const {
  // NaN fails the comparison, infinity the finite test; zero passes.
  if (radius >= 0.0f && std::isfinite(radius)) return {};
  return "radius " + std::to_string(radius) + " must be >= 0 (using its absolute value)";
}

}  // namespace engine
