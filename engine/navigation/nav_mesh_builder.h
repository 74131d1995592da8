#pragma once
// BuildNavMesh: Recast voxelisation of a map's ground and obstacles, then a
// tiled Detour navigation mesh.
//
//   NavMeshBuildResult r = BuildNavMesh(input, settings);
//   if (!r) { log::Error("map 'Maps/Map0': " + r.error); return false; }
//   world.GetSystem<NavMeshSystem>().SetNavMesh(r.mesh);
//
// Per tile (tileSize cells square, built on `buildThreads` workers): the ground
// triangles are rasterised, spans too low for agentHeight or beyond a ledge
// are dropped, every obstacle box marks the cells under it unwalkable, the
// walkable area is eroded by agentRadius, then regions, contours, polygons and
// the height detail follow. The result does not depend on the thread count.
//
// Cost (bench/navigation_bench.cpp, BM_NavMeshBuildCity): a 200 x 200 m map
// with 300 boxes at 0.3 m cells (121 tiles) took 150 to 260 ms on one worker
// and 15 to 45 ms on 15 workers, on a shared machine. The calling thread waits
// for the workers: build when a map loads, once per map template, and reuse
// the mesh for every copy (NavMeshCache, which may also be filled from a
// loading thread ahead of time), or bake it (nav_mesh_file.h) and load it.
//
// Failure (bad settings, bad input, no walkable polygon at all, more tiles or
// polygons than Detour can address) returns no mesh and a message that says
// what to change. It never throws.
#include <memory>
#include <string>

#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_mesh_build_input.h"
#include "engine/navigation/nav_mesh_build_settings.h"

namespace engine {

struct NavMeshBuildResult {
  std::shared_ptr<const NavMesh> mesh;  // null on failure
  std::string error;                    // why it failed; empty on success
  bool fromBakedFile = false;           // loaded, not built (NavMeshCache)
  explicit operator bool() const { return mesh != nullptr; }
};

NavMeshBuildResult BuildNavMesh(const NavMeshBuildInput& input, const NavMeshBuildSettings& settings);

}  // namespace engine
