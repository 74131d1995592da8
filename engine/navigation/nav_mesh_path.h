#pragma once
// NavMeshPath: the result of a path query, a polyline of corners over a mesh.
//
//   Complete   the corners lead from the start to the destination.
//   Partial    the destination cannot be reached (inside a building, in an
//              enclosed area, off the mesh): the corners lead to the reachable
//              point nearest to it.
//   Invalid    no path: no mesh, or the start is off the mesh. No corners.
//
// Filled by NavMeshSystem::CalculatePath and NavMeshAgent::CalculatePath; an
// agent follows one with NavMeshAgent::SetPath. A path remembers the mesh it
// was made on, and an agent refuses a path of another mesh.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class NavMeshPathStatus { Complete, Partial, Invalid };

const char* ToString(NavMeshPathStatus status);

class NavMeshPath {
 public:
  NavMeshPathStatus Status() const { return _status; }
  // First corner is the start (on the mesh), last the end; empty when Invalid.
  const std::vector<Vec3>& Corners() const { return _corners; }
  // Sum of the segment lengths. [Units: m]
  float Length() const;
  // Back to Invalid with no corners.
  void Clear();

 private:
  friend class NavMeshSystem;
  NavMeshPathStatus _status = NavMeshPathStatus::Invalid;
  std::vector<Vec3> _corners;
  std::vector<uint32_t> _polygons;  // the corridor of Detour polygon references, start to end
  uint64_t _meshId = 0;
};

}  // namespace engine
