#pragma once
// NavMesh: a built navigation mesh, immutable and shareable. One mesh serves
// every copy of a map and any number of worlds at once (each world's
// NavMeshSystem keeps its own queries and crowd over it).
//
// Made only by BuildNavMesh (nav_mesh_builder.h) or from a baked file
// (nav_mesh_file.h); held by shared_ptr<const NavMesh>.
#include <cstdint>
#include <memory>

#include "engine/core/math.h"
#include "engine/navigation/nav_mesh_build_settings.h"

namespace engine {

namespace detail {
struct NavMeshData;     // the Detour mesh (navigation/detour_internal.h)
struct NavMeshFactory;  // the builder's door to the private constructor
}  // namespace detail

class NavMesh {
 public:
  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  const NavMeshBuildSettings& Settings() const { return _settings; }
  // Bounds of the input ground. [Units: m]
  Vec3 BoundsMin() const { return _boundsMin; }
  Vec3 BoundsMax() const { return _boundsMax; }
  // Tiles that hold polygons, and polygons over all tiles.
  int TileCount() const { return _tileCount; }
  int PolygonCount() const { return _polygonCount; }
  // Wall-clock time the build (or the load of a baked file) took. [Units: ms]
  double BuildMilliseconds() const { return _buildMilliseconds; }
  // Unique for the process, never reused: tells paths of this mesh from others.
  uint64_t Id() const { return _id; }

  const detail::NavMeshData& Data() const { return *_data; }

 private:
  friend struct detail::NavMeshFactory;
  NavMesh() = default;

  std::unique_ptr<detail::NavMeshData> _data;
  NavMeshBuildSettings _settings;
  Vec3 _boundsMin{0.0f};
  Vec3 _boundsMax{0.0f};
  int _tileCount = 0;
  int _polygonCount = 0;
  double _buildMilliseconds = 0.0;
  uint64_t _id = 0;
};

}  // namespace engine
