#pragma once
// Small maps for the navigation tests. Ground at y = 0, agents of radius 0.5.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/navigation/nav_mesh_builder.h"
#include "engine/navigation/nav_mesh_system.h"
#include "engine/scene/world.h"

namespace navtest {

using engine::NavMeshBuildInput;
using engine::NavMeshObstacleBox;
using engine::Vec3;

// A square of ground `side` metres wide centred on the origin.
inline NavMeshBuildInput Ground(float side) {
  NavMeshBuildInput in;
  in.groundRects.push_back({Vec3(0.0f), engine::Vec2(side)});
  return in;
}

// 40 x 40 m of ground with a 10 x 10 x 8 m building in the middle.
inline NavMeshObstacleBox Building() { return {Vec3(0, 4, 0), Vec3(5, 4, 5), 0.0f}; }
inline NavMeshBuildInput SquareWithBuilding() {
  NavMeshBuildInput in = Ground(40.0f);
  in.obstacles.push_back(Building());
  return in;
}

// Whether `p` lies inside the footprint of an unrotated box, grown by `margin`.
inline bool InFootprint(const NavMeshObstacleBox& b, const Vec3& p, float margin = 0.0f) {
  return std::abs(p.x - b.center.x) < b.halfExtents.x + margin && std::abs(p.z - b.center.z) < b.halfExtents.z + margin;
}

inline std::shared_ptr<const engine::NavMesh> Build(const NavMeshBuildInput& in,
                                                    const engine::NavMeshBuildSettings& s = {}) {
  engine::NavMeshBuildResult r = engine::BuildNavMesh(in, s);
  EXPECT_TRUE(r) << r.error;
  return r.mesh;
}

}  // namespace navtest
