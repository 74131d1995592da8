#pragma once
// Small maps and measures for the navigation tests. Ground at y = 0, agents of radius 0.5.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/nav_mesh_builder.h"
#include "engine/navigation/nav_mesh_system.h"
#include "engine/scene/world.h"

namespace navtest {

using engine::NavMeshBuildInput;
using engine::NavMeshObstacleBox;
using engine::Vec3;

// The frame the agent tests step by. [Units: s]
inline constexpr float FRAME = 1.0f / 60.0f;

inline float Horizontal(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
inline float HorizontalSpeed(Vec3 v) { return std::hypot(v.x, v.z); }
inline Vec3 PositionOf(const engine::NavMeshAgent* a) { return a->Owner().GetTransform().Position(); }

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
