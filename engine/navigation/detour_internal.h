#pragma once
// Private to engine/navigation: the Detour and DetourCrowd types behind the
// public classes. Only .cpp files of this folder (and its tests) include it.
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_mesh_build_input.h"

namespace engine::detail {

// NavMeshPath stores polygon references as 32-bit numbers.
static_assert(sizeof(dtPolyRef) == sizeof(uint32_t), "Detour built with 64-bit polygon references");

// Polygon flag every walkable polygon carries (a zero flag fails every filter).
constexpr unsigned short POLY_FLAG_WALK = 1;

struct DetourDeleter {
  void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
  void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
  void operator()(dtCrowd* p) const { dtFreeCrowd(p); }
};
using DetourMeshPtr = std::unique_ptr<dtNavMesh, DetourDeleter>;
using DetourQueryPtr = std::unique_ptr<dtNavMeshQuery, DetourDeleter>;
using DetourCrowdPtr = std::unique_ptr<dtCrowd, DetourDeleter>;

struct NavMeshData {
  DetourMeshPtr mesh;
  // By tile index and polygon: the height of a polygon whose corners and detail
  // all lie at one height (NaN for the others). Detour's getPolyHeight answers
  // exactly that height for any point inside such a polygon.
  std::vector<std::vector<float>> flatHeight;

  // Fills flatHeight from the mesh's tiles.
  void FindFlatPolygons();
  // The flat height of `ref`'s polygon, or NaN.
  float FlatHeight(dtPolyRef ref) const {
    const unsigned it = mesh->decodePolyIdTile(ref), ip = mesh->decodePolyIdPoly(ref);
    if (it >= flatHeight.size() || ip >= flatHeight[it].size()) return std::numeric_limits<float>::quiet_NaN();
    return flatHeight[it][ip];
  }
};

// dtNavMeshQuery::moveAlongSurface from polygon `ref` at `from` toward `to`, then
// the height of the point reached from getPolyHeight (kept when that fails):
// `ref` becomes the polygon reached, `out` the point. False when Detour refuses
// the move. The same result, bit for bit, with less work: a move that ends
// inside its start polygon skips Detour's search (which would stop there with
// `to` and that polygon alone), and a flat polygon gives its height without
// Detour's walk over its detail triangles.
bool MoveAlongSurface(const dtNavMeshQuery& query, const NavMeshData& data, const dtQueryFilter& filter,
                      dtPolyRef& ref, const Vec3& from, const Vec3& to, Vec3& out);

// The signed turn from yaw `current` to yaw `wanted` (both of YawOf, so within a
// hair of [-180, 180]): std::remainder(wanted - current, 360) without its
// division. Adding or taking one full turn is exact there, and a half turn
// stays, as remainder's tie to even leaves it; a zero keeps the sign of the
// difference, as remainder's does. [Units: degrees]
inline float TurnBetween(float current, float wanted) {
  const float d = wanted - current;
  if (d > 180.0f) return d - 360.0f;
  if (d < -180.0f) return d == -360.0f ? -0.0f : d + 360.0f;
  return d;
}

struct NavMeshStats {
  Vec3 boundsMin{0.0f};
  Vec3 boundsMax{0.0f};
  int tileCount = 0;
  int polygonCount = 0;
  double buildMilliseconds = 0.0;
};

// One tile's Detour data as dtCreateNavMeshData lays it out (dtAlloc'd), before
// a mesh takes it: what a baked file holds.
struct TileBlobFree {
  void operator()(unsigned char* p) const;
};
struct TileBlob {
  std::unique_ptr<unsigned char, TileBlobFree> data;
  int size = 0;
};

// A mesh in pieces: the tiles in the order they are added, and the grid they sit
// on. Building and loading both end in MakeNavMesh, so a loaded mesh is the
// built one tile for tile.
struct NavMeshTiles {
  dtNavMeshParams params{};
  Vec3 boundsMin{0.0f};
  Vec3 boundsMax{0.0f};
  std::vector<TileBlob> tiles;
};

// Recast's part of BuildNavMesh: empty on success, else why it failed.
std::string BuildNavMeshTiles(const NavMeshBuildInput& input, const NavMeshBuildSettings& settings,
                              NavMeshTiles& out);
// Adds the tiles to a new Detour mesh (taking their data). Null with `error` set
// when Detour refuses them.
std::shared_ptr<const NavMesh> MakeNavMesh(NavMeshTiles&& tiles, const NavMeshBuildSettings& settings,
                                           double buildMilliseconds, std::string& error);

struct NavMeshFactory {
  static std::shared_ptr<const NavMesh> Make(std::unique_ptr<NavMeshData> data, const NavMeshBuildSettings& settings,
                                             const NavMeshStats& stats);
};

inline const float* Ptr(const Vec3& v) { return &v.x; }
inline Vec3 ToVec3(const float* p) { return Vec3(p[0], p[1], p[2]); }

}  // namespace engine::detail
