/*
 * Turns the capsule's fields and an object's scale into a world-unit shape, and words what is
 * wrong with those fields. The setters store values unchecked, then call FieldsChanged so a
 * registered collider is updated. Shape applies the fallbacks that Validate names, so the two must
 * change together.
 */
#include "engine/physics/capsule_collider.h"

#include <algorithm>
#include <cmath>

namespace engine {

void CapsuleCollider::SetRadius(float metres) {
  radius = metres;
  FieldsChanged();
}

void CapsuleCollider::SetHeight(float metres) {
  height = metres;
  FieldsChanged();
}

void CapsuleCollider::SetDirection(int axis) {
  direction = axis;
  FieldsChanged();
}

ColliderShape CapsuleCollider::Shape(const Vec3& scale) const {
  const int axis = direction >= 0 && direction <= 2 ? direction : 1;
  const Vec3 s = glm::abs(scale);
  ColliderShape shape;
  shape.kind = ColliderShape::Kind::Capsule;
  shape.axis = axis;
  shape.height = std::abs(height) * s[axis];
  // With direction 1, height 2, radius 0.5 and scale (1, 2, 3), height becomes 4 and radius 0.5 *
  // max(3, 1) = 1.5.
  shape.radius = std::abs(radius) * std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
  return shape;
}

std::string CapsuleCollider::Validate() const {
  std::string problems;
  auto add = [&](const std::string& p) { problems += (problems.empty() ? "" : ", ") + p; };
  if (!(radius >= 0.0f && std::isfinite(radius))) add("radius " + std::to_string(radius) + " must be >= 0 (using its absolute value)");
  if (!(height >= 0.0f && std::isfinite(height))) add("height " + std::to_string(height) + " must be >= 0 (using its absolute value)");
  if (direction < 0 || direction > 2) add("direction " + std::to_string(direction) + " must be 0, 1 or 2 (using 1)");
  return problems;
}

}  // namespace engine
