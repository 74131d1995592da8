#pragma once
// Box collider, aligned with its object's local axes. Each size component is
// multiplied by the matching absolute scale component.
#include "engine/physics/collider.h"

namespace engine {

class BoxCollider : public Collider {
 public:
  // Full size along local X, Y, Z, metres before scale. [Limit: >= 0 each]
  Vec3 size{1.0f};

  void SetSize(const Vec3& metres);
  ColliderShape Shape(const Vec3& scale) const override;
  std::string Validate() const override;
};

}  // namespace engine
