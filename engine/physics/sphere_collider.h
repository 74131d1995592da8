#pragma once
// Sphere collider. Under scale the radius grows with the largest absolute
// scale component.
#include "engine/physics/collider.h"

namespace engine {

class SphereCollider : public Collider {
 public:
  // Metres before scale. [Limit: >= 0]
  float radius = 0.5f;

  void SetRadius(float metres);
  ColliderShape Shape(const Vec3& scale) const override;
  std::string Validate() const override;
};

}  // namespace engine
