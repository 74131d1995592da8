#pragma once
// NavMeshBuildInput: the geometry a navigation mesh is built from, in world
// coordinates (metres, y up).
//
//   ground      where agents may walk: axis-aligned rectangles at a height, and
//               optionally a triangle soup (terrain, ramps). Triangles are
//               two-sided (either winding faces up); ground steeper than
//               agentMaxSlope is not walkable.
//   obstacles   boxes of buildings and props. Every box is a hole in the mesh
//               that agents walk around (with agentRadius of clearance),
//               whatever its height; ground under a box stays walkable only
//               where the box floats at least agentHeight above it.
//
// Bad input (a rectangle or box of zero or negative size, a NaN, a triangle
// index out of range) makes the build fail with a message naming the item.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// A flat walkable rectangle: `center.y` is its height; `size` is its extent
// along X (size.x) and Z (size.y). [Units: m] [Limit: size > 0]
struct NavMeshGroundRect {
  Vec3 center{0.0f};
  Vec2 size{0.0f};
};

// A box obstacle. `yawDegrees` turns it about the vertical axis: 0 leaves its
// local +Z facing world +Z, 90 turns it to face +X. [Units: m, degrees]
// [Limit: halfExtents > 0]
struct NavMeshObstacleBox {
  Vec3 center{0.0f};
  Vec3 halfExtents{0.5f};
  float yawDegrees = 0.0f;
};

struct NavMeshBuildInput {
  std::vector<NavMeshGroundRect> groundRects;
  // Triangle soup: `groundIndices` holds three vertex indices per triangle.
  std::vector<Vec3> groundVertices;
  std::vector<int> groundIndices;
  std::vector<NavMeshObstacleBox> obstacles;

  // 64-bit digest of every field, so a cache can tell the same map data from
  // changed data under one key.
  uint64_t Fingerprint() const;
};

}  // namespace engine
