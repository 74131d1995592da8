#include "engine/navigation/nav_mesh.h"

#include <atomic>
#include <cmath>
#include <limits>

#include <DetourCommon.h>

#include "engine/navigation/detour_internal.h"

namespace engine {

NavMesh::~NavMesh() = default;

namespace detail {

void NavMeshData::FindFlatPolygons() {
  const dtNavMesh& m = *mesh;
  flatHeight.assign(static_cast<size_t>(m.getMaxTiles()), {});
  for (int i = 0; i < m.getMaxTiles(); ++i) {
    const dtMeshTile* tile = m.getTile(i);
    if (!tile || !tile->header) continue;
    std::vector<float>& flat = flatHeight[static_cast<size_t>(i)];
    flat.assign(static_cast<size_t>(tile->header->polyCount), std::numeric_limits<float>::quiet_NaN());
    for (int p = 0; p < tile->header->polyCount; ++p) {
      const dtPoly& poly = tile->polys[p];
      if (poly.getType() != DT_POLYTYPE_GROUND) continue;
      const float y = tile->verts[poly.verts[0] * 3 + 1];
      // -0 would not survive Detour's sum of the height and a zero slope term.
      bool same = !(y == 0.0f && std::signbit(y));
      for (int v = 1; v < poly.vertCount && same; ++v) same = tile->verts[poly.verts[v] * 3 + 1] == y;
      const dtPolyDetail& d = tile->detailMeshes[p];
      for (unsigned v = 0; v < d.vertCount && same; ++v) same = tile->detailVerts[(d.vertBase + v) * 3 + 1] == y;
      if (same) flat[static_cast<size_t>(p)] = y;
    }
  }
}

namespace {

constexpr int STEP_POLYGONS = 16;  // polygons a move may cross

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Whether `p` lies in polygon `ref`, by the test Detour's queries use.
bool InPolygon(const dtNavMesh& mesh, dtPolyRef ref, const Vec3& p) {
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  if (dtStatusFailed(mesh.getTileAndPolyByRef(ref, &tile, &poly))) return false;
  float verts[DT_VERTS_PER_POLYGON * 3];
  for (int i = 0; i < poly->vertCount; ++i) dtVcopy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
  return dtPointInPolygon(Ptr(p), verts, poly->vertCount);
}

}  // namespace

bool MoveAlongSurface(const dtNavMeshQuery& query, const NavMeshData& data, const dtQueryFilter& filter,
                      dtPolyRef& ref, const Vec3& from, const Vec3& to, Vec3& out) {
  const dtNavMesh& mesh = *data.mesh;
  // Detour refuses non-finite points before it searches.
  const bool inside = Finite(from) && Finite(to) && InPolygon(mesh, ref, to);
  if (inside) {
    out = to;
  } else {
    float result[3];
    dtPolyRef visited[STEP_POLYGONS];
    int visitedCount = 0;
    if (dtStatusFailed(
            query.moveAlongSurface(ref, Ptr(from), Ptr(to), &filter, result, visited, &visitedCount, STEP_POLYGONS)) ||
        visitedCount == 0)
      return false;
    ref = visited[visitedCount - 1];
    out = ToVec3(result);
  }
  // getPolyHeight first tests that the point lies in the polygon (known when
  // the move stayed in it), then interpolates its detail: on a flat polygon
  // that is its height whichever triangle holds the point.
  const float flat = data.FlatHeight(ref);
  if (!std::isnan(flat)) {
    if (inside || InPolygon(mesh, ref, out)) out.y = flat;
    return true;
  }
  float h = out.y;
  if (dtStatusSucceed(query.getPolyHeight(ref, Ptr(out), &h))) out.y = h;
  return true;
}

std::shared_ptr<const NavMesh> NavMeshFactory::Make(std::unique_ptr<NavMeshData> data,
                                                    const NavMeshBuildSettings& settings, const NavMeshStats& stats) {
  static std::atomic<uint64_t> nextId{1};
  std::shared_ptr<NavMesh> mesh(new NavMesh());
  mesh->_data = std::move(data);
  mesh->_data->FindFlatPolygons();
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
