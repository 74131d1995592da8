#pragma once
// NavMeshHit: a point found on a navigation mesh by a query.
#include "engine/core/math.h"

namespace engine {

struct NavMeshHit {
  Vec3 position{0.0f};  // on the mesh surface. [Units: m]
  float distance = 0;   // from the query's point to `position`. [Units: m]
};

}  // namespace engine
