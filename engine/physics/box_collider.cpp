/*
 * Turns a box's size and its object's scale into a collision shape, and reports unusable sizes.
 */
#include "engine/physics/box_collider.h"

#include <cmath>

namespace engine {

void BoxCollider::SetSize(const Vec3& metres) {
  size = metres;
  FieldsChanged();
}

ColliderShape BoxCollider::Shape(const Vec3& scale) const {
  ColliderShape shape;
  shape.kind = ColliderShape::Kind::Box;
  // Size (2, 1, 1) with scale (-3, 1, 1) gives half extents (3, 0.5, 0.5).
  shape.halfExtents = glm::abs(size * scale) * 0.5f;
  return shape;
}

std::string BoxCollider::Validate() const {
  // The negated test also catches NaN, which fails every comparison.
  for (int i = 0; i < 3; ++i)
    if (!(size[i] >= 0.0f && std::isfinite(size[i])))
      return "size (" + std::to_string(size.x) + ", " + std::to_string(size.y) + ", " + std::to_string(size.z) +
             ") must be >= 0 on every axis (using absolute values)";
  return {};
}

}  // namespace engine
