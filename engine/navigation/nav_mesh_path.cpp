/*
 * Names a path's status, measures its corner line in 3D, climbs included, and resets it to its
 * freshly constructed state.
 */
#include "engine/navigation/nav_mesh_path.h"

namespace engine {

const char* ToString(NavMeshPathStatus status) {
  switch (status) {
    case NavMeshPathStatus::Complete:
      return "Complete";
    case NavMeshPathStatus::Partial:
      return "Partial";
    case NavMeshPathStatus::Invalid:
      return "Invalid";
  }
  return "?";
}

float NavMeshPath::Length() const {
  float total = 0.0f;
  // Starting at the second corner gives 0 for no corners or one.
  for (size_t i = 1; i < _corners.size(); ++i) total += glm::length(_corners[i] - _corners[i - 1]);
  return total;
}

void NavMeshPath::Clear() {
  _status = NavMeshPathStatus::Invalid;
  _corners.clear();
  _polygons.clear();
  _meshId = 0;
}

}  // namespace engine
