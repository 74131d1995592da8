#include "engine/navigation/nav_mesh.h"

#include <atomic>

#include "engine/navigation/detour_internal.h"

namespace engine {

NavMesh::~NavMesh() = default;

namespace detail {

std::shared_ptr<const NavMesh> NavMeshFactory::Make(std::unique_ptr<NavMeshData> data,
                                                    const NavMeshBuildSettings& settings, const NavMeshStats& stats) {
  static std::atomic<uint64_t> nextId{1};
  std::shared_ptr<NavMesh> mesh(new NavMesh());
  mesh->_data = std::move(data);
  mesh->_settings = settings;
  mesh->_boundsMin = stats.boundsMin;
  mesh->_boundsMax = stats.boundsMax;
  mesh->_tileCount = stats.tileCount;
  mesh->_polygonCount = stats.polygonCount;
  mesh->_buildMilliseconds = stats.buildMilliseconds;
  mesh->_id = nextId.fetch_add(1);
  return mesh;
}

}  // namespace detail

}  // namespace engine
