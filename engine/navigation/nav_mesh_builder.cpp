/*
 * Turns ground rectangles, ground triangles and obstacle boxes into a tiled Detour mesh.
 * BuildNavMesh has the data validated and gathered into one triangle list and one footprint list,
 * then a tile grid is laid over the ground's bounds. Each tile gets a job naming the triangles and
 * footprints near it, and worker threads run the jobs through Recast against shared read-only
 * data, writing to separate result slots. Once the workers have joined, the tile blobs are checked
 * against Detour's limits and passed to MakeNavMesh, which hands them to a dtNavMesh. Errors
 * travel back as strings, an empty one meaning success.
 */
#include "engine/navigation/nav_mesh_builder.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/navigation/detour_internal.h"

namespace engine {

namespace {

// Recast's spans hold heights in 13 bits.
constexpr int MAX_VOXEL_LAYERS = 8000;
// Detour packs salt, tile and polygon into 32 bits and needs 10 bits of salt.
constexpr int MAX_TILE_AND_POLY_BITS = 22;

// Captures Recast's error lines so a failed step can say why.
class BuildContext : public rcContext {
 public:
  // The base constructor switches on logging and timers together; doLog needs the first, and the
  // second would only cost time.
  BuildContext() : rcContext(true) { enableTimer(false); }
  std::string errors;

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category != RC_LOG_ERROR) return;
    if (!errors.empty()) errors += "; ";
    errors.append(msg, static_cast<size_t>(len));
  }
};

// One overload per Recast type lets a single deleter serve every RecastPtr, and each object goes
// back through the free function that matches its rcAlloc call.
struct RecastDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RecastPtr = std::unique_ptr<T, RecastDeleter>;

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string Fmt(const Vec3& v) {
  std::ostringstream s;
  s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return s.str();
}

// ---- input ----

std::string ValidateInput(const NavMeshBuildInput& in) {
  // Vertices without indices do not count as ground, since nothing would be rasterised from them.
  if (in.groundRects.empty() && in.groundIndices.empty())
    return "no walkable ground: give at least one ground rectangle or ground triangle";
  for (size_t i = 0; i < in.groundRects.size(); ++i) {
    const NavMeshGroundRect& r = in.groundRects[i];
    // Written as !(x > 0) because a NaN fails every comparison and so is refused here; infinity
    // passes > 0 and needs the isfinite test as well.
    if (!Finite(r.center) || !(r.size.x > 0.0f) || !(r.size.y > 0.0f) || !std::isfinite(r.size.x) ||
        !std::isfinite(r.size.y)) {
      std::ostringstream s;
      s << "groundRects[" << i << "]: needs a finite center and a size > 0, got center " << Fmt(r.center) << " size ("
        << r.size.x << ", " << r.size.y << ")";
      return s.str();
    }
  }
  if (in.groundIndices.size() % 3 != 0)
    return "groundIndices: " + std::to_string(in.groundIndices.size()) + " indices is not a whole number of triangles";
  for (size_t i = 0; i < in.groundVertices.size(); ++i)
    if (!Finite(in.groundVertices[i])) return "groundVertices[" + std::to_string(i) + "]: not a finite point";
  // Checked before GatherGround offsets the indices, which then reads vertices through them
  // without further tests. The sign is tested first, as a negative index cast to size_t would turn
  // into a huge one.
  for (size_t i = 0; i < in.groundIndices.size(); ++i) {
    const int v = in.groundIndices[i];
    if (v < 0 || static_cast<size_t>(v) >= in.groundVertices.size())
      return "groundIndices[" + std::to_string(i) + "]: vertex " + std::to_string(v) + " out of range (" +
             std::to_string(in.groundVertices.size()) + " vertices)";
  }
  for (size_t i = 0; i < in.obstacles.size(); ++i) {
    const NavMeshObstacleBox& b = in.obstacles[i];
    if (!Finite(b.center) || !Finite(b.halfExtents) || !std::isfinite(b.yawDegrees) || !(b.halfExtents.x > 0.0f) ||
        !(b.halfExtents.y > 0.0f) || !(b.halfExtents.z > 0.0f)) {
      std::ostringstream s;
      s << "obstacles[" << i << "]: needs a finite center and yaw and half extents > 0, got center " << Fmt(b.center)
        << " halfExtents " << Fmt(b.halfExtents) << " yaw " << b.yawDegrees;
      return s.str();
    }
  }
  return {};
}

// Triangle soup shared read-only by the tile workers. `areas` runs parallel to the triangles:
// RC_WALKABLE_AREA where the slope allows walking, RC_NULL_AREA elsewhere.
struct Geometry {
  std::vector<float> verts;  // x, y, z per vertex
  std::vector<int> tris;     // three vertices per triangle, facing up
  std::vector<unsigned char> areas;
  float bmin[3] = {0, 0, 0};
  float bmax[3] = {0, 0, 0};
};

Geometry GatherGround(const NavMeshBuildInput& in, const NavMeshBuildSettings& s) {
  Geometry g;
  auto addVertex = [&](float x, float y, float z) {
    g.verts.insert(g.verts.end(), {x, y, z});
    return static_cast<int>(g.verts.size() / 3 - 1);
  };
  for (const NavMeshGroundRect& r : in.groundRects) {
    const float x0 = r.center.x - r.size.x * 0.5f, x1 = r.center.x + r.size.x * 0.5f;
    const float z0 = r.center.z - r.size.y * 0.5f, z1 = r.center.z + r.size.y * 0.5f;
    // The corners run round the rectangle and the diagonal a-c splits it in two. In this order
    // both triangles face down, and the loop further below turns them over like any other.
    const int a = addVertex(x0, r.center.y, z0), b = addVertex(x1, r.center.y, z0);
    const int c = addVertex(x1, r.center.y, z1), d = addVertex(x0, r.center.y, z1);
    g.tris.insert(g.tris.end(), {a, b, c, a, c, d});
  }
  // Caller indices start at 0, but the rectangles' corners already fill the front of `verts`.
  // After two rectangles base is 8, so index 0 becomes 8.
  const int base = static_cast<int>(g.verts.size() / 3);
  for (const Vec3& v : in.groundVertices) addVertex(v.x, v.y, v.z);
  for (int idx : in.groundIndices) g.tris.push_back(base + idx);

  // Recast takes a triangle as facing up when cross(b - a, c - a) points up;
  // ground is two-sided, so turn the others over.
  const int nt = static_cast<int>(g.tris.size() / 3);
  for (int t = 0; t < nt; ++t) {
    const float* a = &g.verts[g.tris[t * 3 + 0] * 3];
    const float* b = &g.verts[g.tris[t * 3 + 1] * 3];
    const float* c = &g.verts[g.tris[t * 3 + 2] * 3];
    const float e0x = b[0] - a[0], e0z = b[2] - a[2], e1x = c[0] - a[0], e1z = c[2] - a[2];
    // Height component of cross(b - a, c - a). For a 2 x 2 rectangle's first triangle it is 0 * 2
    // - 2 * 2 = -4, so b and c swap and it becomes 4. A vertical triangle gives 0 and stays as it
    // is.
    const float ny = e0z * e1x - e0x * e1z;
    if (ny < 0.0f) std::swap(g.tris[t * 3 + 1], g.tris[t * 3 + 2]);
  }
  // rcMarkWalkableTriangles writes just the triangles within the slope limit, so the others must
  // start out as RC_NULL_AREA. They are still rasterised later and stand as solid, unwalkable
  // surfaces.
  g.areas.assign(static_cast<size_t>(nt), RC_NULL_AREA);
  BuildContext ctx;
  rcMarkWalkableTriangles(&ctx, s.agentMaxSlope, g.verts.data(), static_cast<int>(g.verts.size() / 3), g.tris.data(),
                          nt, g.areas.data());
  // Every vertex counts towards the bounds, including one that no triangle uses, and these bounds
  // fix the origin and extent of the tile grid.
  rcCalcBounds(g.verts.data(), static_cast<int>(g.verts.size() / 3), g.bmin, g.bmax);
  return g;
}

// An obstacle as Recast marks it: a convex footprint and a height range.
struct Footprint {
  float verts[12];  // four corners, x y z
  float hmin, hmax;
  float minX, minZ, maxX, maxZ;
};

// Rotates the box's half axes by its yaw and walks the corners in order round the outline, as
// rcMarkConvexPolyArea expects of a convex polygon. The min and max values are the axis-aligned
// bounds of that outline, used to find the tiles it reaches.
Footprint MakeFootprint(const NavMeshObstacleBox& b, const NavMeshBuildSettings& s) {
  const Quat q = QuatFromYaw(b.yawDegrees);
  const Vec3 right = q * Vec3(b.halfExtents.x, 0, 0);
  const Vec3 forward = q * Vec3(0, 0, b.halfExtents.z);
  const Vec3 corners[4] = {b.center - right - forward, b.center + right - forward, b.center + right + forward,
                           b.center - right + forward};
  Footprint f;
  f.minX = f.minZ = INFINITY;
  f.maxX = f.maxZ = -INFINITY;
  for (int i = 0; i < 4; ++i) {
    f.verts[i * 3 + 0] = corners[i].x;
    f.verts[i * 3 + 1] = b.center.y;
    f.verts[i * 3 + 2] = corners[i].z;
    f.minX = std::min(f.minX, corners[i].x);
    f.maxX = std::max(f.maxX, corners[i].x);
    f.minZ = std::min(f.minZ, corners[i].z);
    f.maxZ = std::max(f.maxZ, corners[i].z);
  }
  // Ground under the box is blocked unless an agent fits below it.
  f.hmin = b.center.y - b.halfExtents.y - s.agentHeight;
  // Ground whose height lies within hmin..hmax is blocked. With agentHeight 2, a box from y 0 to 2
  // blocks -2..2, whereas one from y 3 to 5 blocks 1..5 and leaves ground at 0 open.
  f.hmax = b.center.y + b.halfExtents.y;
  return f;
}

// ---- tiles ----

struct TileGrid {
  int tilesX = 0, tilesZ = 0;
  float tileWorld = 0;    // side of a tile, m
  float borderWorld = 0;  // margin each tile rasterises beyond its edges, m
  // Points into the Geometry the grid was made from, which has to outlive it.
  const float* bmin = nullptr;

  // Tiles whose rasterised area (with its margin) overlaps [minX, maxX] x [minZ, maxZ].
  void Range(float minX, float minZ, float maxX, float maxZ, int& x0, int& z0, int& x1, int& z1) const {
    // With 19.2 m tiles and a 1.5 m margin, something from 18 to 19 m past bmin gives floor(16.5 /
    // 19.2) = 0 and floor(20.5 / 19.2) = 1: it ends before tile 1 starts but lies in its margin,
    // so both tiles get it. Clamping keeps the indices inside the job array; an obstacle wholly
    // off the ground lands on an edge tile.
    x0 = std::clamp(static_cast<int>(std::floor((minX - bmin[0] - borderWorld) / tileWorld)), 0, tilesX - 1);
    x1 = std::clamp(static_cast<int>(std::floor((maxX - bmin[0] + borderWorld) / tileWorld)), 0, tilesX - 1);
    z0 = std::clamp(static_cast<int>(std::floor((minZ - bmin[2] - borderWorld) / tileWorld)), 0, tilesZ - 1);
    z1 = std::clamp(static_cast<int>(std::floor((maxZ - bmin[2] + borderWorld) / tileWorld)), 0, tilesZ - 1);
  }
};

// Work list of one tile, as indices into Geometry's triangles and the footprint vector. An index
// appears in several jobs when its bounds reach several tiles.
struct TileJob {
  int tx = 0, tz = 0;
  std::vector<int> triangles;
  std::vector<int> footprints;
};

// Ends in one of three states: data set, error set, or neither for an empty tile. `data` is a raw
// pointer with no destructor behind it, so whoever drops a result must free it first.
struct TileResult {
  unsigned char* data = nullptr;  // Detour tile data (dtAlloc), owned until added to the mesh
  int size = 0;
  int polygons = 0;
  std::string error;
};

// One instance serves all workers at once. That works because Build is const and keeps its
// changing state in locals; the referenced objects must stay alive and unchanged until the workers
// have joined.
struct TileBuilder {
  const NavMeshBuildSettings& s;
  const Geometry& geometry;
  const std::vector<Footprint>& footprints;
  rcConfig base;  // shared part of the Recast configuration

  // Builds one tile; an empty tile (no walkable cell) yields no data and no error.
  TileResult Build(const TileJob& job, float tileWorld) const {
    TileResult out;
    if (job.triangles.empty()) return out;
    // One context per tile keeps error lines of tiles built in parallel apart.
    BuildContext ctx;
    rcConfig cfg = base;
    // Widens the tile by the border on all four sides. With the default settings tile 1 covers
    // 19.2 to 38.4 m and rasterises 17.7 to 39.9 m: 22.2 m, or 74 cells, which is the 64 + 2 * 5
    // held in cfg.width. The vertical range is the same for every tile, so heights are quantised
    // alike across tile edges.
    cfg.bmin[0] = geometry.bmin[0] + job.tx * tileWorld - cfg.borderSize * cfg.cs;
    cfg.bmin[1] = base.bmin[1];
    cfg.bmin[2] = geometry.bmin[2] + job.tz * tileWorld - cfg.borderSize * cfg.cs;
    cfg.bmax[0] = geometry.bmin[0] + (job.tx + 1) * tileWorld + cfg.borderSize * cfg.cs;
    cfg.bmax[1] = base.bmax[1];
    cfg.bmax[2] = geometry.bmin[2] + (job.tz + 1) * tileWorld + cfg.borderSize * cfg.cs;

    // Returns a copy of `out` carrying the message. It is used before any tile data exists, so
    // there is nothing to free on these paths.
    auto fail = [&](const char* step) {
      std::ostringstream m;
      m << "tile (" << job.tx << ", " << job.tz << "): " << step << " failed";
      if (!ctx.errors.empty()) m << ": " << ctx.errors;
      out.error = m.str();
      return out;
    };

    // 1. Rasterise the ground and drop what agents cannot stand on.
    RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
      return fail("rcCreateHeightfield");
    for (int t : job.triangles) {
      const int* tri = &geometry.tris[static_cast<size_t>(t) * 3];
      if (!rcRasterizeTriangle(&ctx, &geometry.verts[tri[0] * 3], &geometry.verts[tri[1] * 3],
                               &geometry.verts[tri[2] * 3], geometry.areas[t], *solid, cfg.walkableClimb))
        return fail("rcRasterizeTriangle");
    }
    // This filter can make spans walkable again where a low step leads onto them, while the next
    // two take walkability away. Run after them, it could bring back spans they had dropped.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    // 2. Open space; obstacles become holes before erosion so that they get
    //    the agent's clearance too.
    RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
      return fail("rcBuildCompactHeightfield");
    // The compact field replaces the voxels from here on; freeing them now lowers the peak memory
    // of tiles being built side by side.
    solid.reset();
    for (int f : job.footprints) {
      const Footprint& fp = footprints[static_cast<size_t>(f)];
      rcMarkConvexPolyArea(&ctx, fp.verts, 4, fp.hmin, fp.hmax, RC_NULL_AREA, *chf);
    }
    if (cfg.walkableRadius > 0 && !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf))
      return fail("rcErodeWalkableArea");

    // 3. Regions (watershed: the best polygons for open ground), contours, polygons.
    if (!rcBuildDistanceField(&ctx, *chf)) return fail("rcBuildDistanceField");
    // The watershed reads the distance field, so that step has to come first. Cells in the border
    // get regions of their own that produce no polygons, which keeps the margin out of the
    // finished tile.
    if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
      return fail("rcBuildRegions");
    RecastPtr<rcContourSet> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
      return fail("rcBuildContours");
    // Erosion, obstacles or the minimum region size may leave nothing to outline. That is a valid
    // empty tile, not a failure.
    if (cset->nconts == 0) return out;
    RecastPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return fail("rcBuildPolyMesh");
    if (pmesh->npolys == 0) return out;
    RecastPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
      return fail("rcBuildPolyMeshDetail");
    // Vertex indices are 16 bits wide with 0xffff reserved as the null index, so 65534 vertices
    // pass and 65535 do not. Testing here gives a message that names the setting to change;
    // dtCreateNavMeshData would merely return false.
    if (pmesh->nverts >= 0xffff) {
      out.error = "tile (" + std::to_string(job.tx) + ", " + std::to_string(job.tz) +
                  "): " + std::to_string(pmesh->nverts) + " vertices exceed Detour's 65535 per tile; lower tileSize";
      return out;
    }

    // 4. Detour tile.
    for (int i = 0; i < pmesh->npolys; ++i)
      pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? detail::POLY_FLAG_WALK : 0;
    // The pointers in `p` borrow from pmesh and dmesh. dtCreateNavMeshData copies what they refer
    // to into its own block, so both meshes may be freed when Build returns.
    dtNavMeshCreateParams p{};
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    // Detour keeps these three in world units, hence the settings themselves and not the cell
    // counts in cfg.
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentMaxClimb;
    // Detour's second tile axis is called y but runs along world z.
    p.tileX = job.tx;
    p.tileY = job.tz;
    p.tileLayer = 0;
    // rcBuildContours has already taken the border off these bounds, so they are the tile's own
    // edges and line up with the mesh origin and tile size set in BuildNavMeshTiles.
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    // For flat ground at y 0 and cellHeight 0.2 the field starts at -0.3. The ground then sits 1.5
    // cells up and its voxel top rounds to 2 cells, or y 0.1; taking off 0.1 brings it back to 0.
    const float drop = 0.5f * cfg.ch;  // HALF_CELL_DROP, see the field's origin
    p.bmin[1] -= drop;
    p.bmax[1] -= drop;
    // Polygon vertices are cell counts from bmin and moved along with it. Detail vertices are
    // world positions, so they have to be lowered one by one.
    for (int i = 0; i < dmesh->nverts; ++i) dmesh->verts[i * 3 + 1] -= drop;
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    if (!dtCreateNavMeshData(&p, &out.data, &out.size)) return fail("dtCreateNavMeshData");
    out.polygons = pmesh->npolys;
    return out;
  }
};

// Smallest number of bits with 2^bits >= count: 121 gives 7, 128 gives 7, 129 gives 8 and 1 gives
// 0. The count must not exceed 2^30, or the shift overflows.
int BitsFor(int count) {
  int bits = 0;
  while ((1 << bits) < count) ++bits;
  return bits;
}

}  // namespace

namespace detail {

// Tile blobs come from dtAlloc and have to go back through dtFree, not delete.
void TileBlobFree::operator()(unsigned char* p) const { dtFree(p); }

// Runs the whole build up to finished tile blobs and returns an empty string on success. `out` is
// assigned after the last check that can fail, so an error leaves it as the caller passed it.
std::string BuildNavMeshTiles(const NavMeshBuildInput& input, const NavMeshBuildSettings& s, NavMeshTiles& out) {
  // Must come first: the code below divides by cellSize, cellHeight and tileSize and relies on
  // their limits.
  if (std::string e = s.Validate(); !e.empty()) return "settings: " + e;
  if (std::string e = ValidateInput(input); !e.empty()) return "input: " + e;

  const Geometry geometry = GatherGround(input, s);
  std::vector<Footprint> footprints;
  footprints.reserve(input.obstacles.size());
  for (const NavMeshObstacleBox& b : input.obstacles) footprints.push_back(MakeFootprint(b, s));

  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  // Rounding leans to the strict side: headroom and clearance go up, climb goes down. A radius of
  // 0.5 m on 0.3 m cells becomes 2 cells (0.6 m), and a climb of 0.5 m on 0.2 m cells becomes 2
  // cells (0.4 m).
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
  cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / s.cellSize);
  cfg.maxSimplificationError = s.edgeMaxError;
  // The settings give the side of a square while Recast wants its area in cells: 8 becomes 64 and
  // 20 becomes 400.
  cfg.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
  cfg.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.tileSize = s.tileSize;
  cfg.borderSize = cfg.walkableRadius + 3;  // neighbouring tiles then agree on their shared edges
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.tileSize + cfg.borderSize * 2;
  // Converts from cells to world units: 6 cells of 0.3 m make samples 1.8 m apart. Zero turns
  // sampling off.
  cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0.0f : s.cellSize * s.detailSampleDistance;
  cfg.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
  // A voxel's top lies up to one cell above the ground it holds; starting the
  // field half a cell off puts flat ground at half a cell up, and the tiles
  // are lowered by that half (HALF_CELL_DROP) so the mesh lies on the ground.
  cfg.bmin[1] = geometry.bmin[1] - 1.5f * s.cellHeight;
  cfg.bmax[1] = geometry.bmax[1] + s.agentHeight + s.cellHeight;
  // The margins below and above the ground count too. With cellHeight 0.2 the limit is 1600 m, of
  // which 2.5 m are margin at an agentHeight of 2.
  if ((cfg.bmax[1] - cfg.bmin[1]) / s.cellHeight > MAX_VOXEL_LAYERS) {
    std::ostringstream m;
    m << "input: the ground spans " << geometry.bmax[1] - geometry.bmin[1] << " m in height, more than "
      << MAX_VOXEL_LAYERS << " cells of cellHeight " << s.cellHeight << "; raise cellHeight";
    return m.str();
  }

  int gridW = 0, gridH = 0;
  rcCalcGridSize(geometry.bmin, geometry.bmax, s.cellSize, &gridW, &gridH);
  TileGrid grid;
  // Rounds up so a partly filled last tile is kept: 200 m at 0.3 m is 667 cells, and (667 + 63) /
  // 64 = 11 tiles. The max keeps one tile when the ground is so narrow that it rounds to 0 cells.
  grid.tilesX = std::max(1, (gridW + s.tileSize - 1) / s.tileSize);
  grid.tilesZ = std::max(1, (gridH + s.tileSize - 1) / s.tileSize);
  grid.tileWorld = s.tileSize * s.cellSize;
  grid.borderWorld = cfg.borderSize * s.cellSize;
  grid.bmin = geometry.bmin;
  // Multiplied in 64 bits because the product may overflow an int, and tested before the job
  // vector is allocated at that size.
  if (static_cast<int64_t>(grid.tilesX) * grid.tilesZ > (int64_t{1} << MAX_TILE_AND_POLY_BITS)) {
    std::ostringstream m;
    m << "input: " << grid.tilesX << " x " << grid.tilesZ
      << " tiles are more than Detour can address; raise tileSize or cellSize";
    return m.str();
  }

  // Each tile gets the triangles and obstacles that reach into it.
  std::vector<TileJob> jobs(static_cast<size_t>(grid.tilesX) * grid.tilesZ);
  for (int z = 0; z < grid.tilesZ; ++z)
    for (int x = 0; x < grid.tilesX; ++x) {
      jobs[static_cast<size_t>(z) * grid.tilesX + x].tx = x;
      jobs[static_cast<size_t>(z) * grid.tilesX + x].tz = z;
    }
  const int triangleCount = static_cast<int>(geometry.tris.size() / 3);
  // Assigns by bounding box, so a slanting triangle may be listed for a tile it does not touch;
  // the rasteriser clips it away there. Appending in index order gives each job the same list on
  // every run.
  for (int t = 0; t < triangleCount; ++t) {
    float minX = INFINITY, minZ = INFINITY, maxX = -INFINITY, maxZ = -INFINITY;
    for (int k = 0; k < 3; ++k) {
      const float* v = &geometry.verts[geometry.tris[t * 3 + k] * 3];
      minX = std::min(minX, v[0]);
      maxX = std::max(maxX, v[0]);
      minZ = std::min(minZ, v[2]);
      maxZ = std::max(maxZ, v[2]);
    }
    int x0, z0, x1, z1;
    grid.Range(minX, minZ, maxX, maxZ, x0, z0, x1, z1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) jobs[static_cast<size_t>(z) * grid.tilesX + x].triangles.push_back(t);
  }
  for (size_t f = 0; f < footprints.size(); ++f) {
    const Footprint& fp = footprints[f];
    int x0, z0, x1, z1;
    grid.Range(fp.minX, fp.minZ, fp.maxX, fp.maxZ, x0, z0, x1, z1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x)
        jobs[static_cast<size_t>(z) * grid.tilesX + x].footprints.push_back(static_cast<int>(f));
  }

  // Build the tiles on the workers; each tile is independent.
  const TileBuilder builder{s, geometry, footprints, cfg};
  // Sized before the threads start and never resized while they run. Each worker writes to the
  // slots it claimed, so no lock is needed.
  std::vector<TileResult> tiles(jobs.size());
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    // fetch_add hands every index to exactly one worker, and uneven tiles balance themselves.
    // After a failure, tiles in progress are finished but no further ones are begun.
    for (size_t i = next.fetch_add(1); i < jobs.size() && !failed.load(); i = next.fetch_add(1)) {
      tiles[i] = builder.Build(jobs[i], grid.tileWorld);
      if (!tiles[i].error.empty()) failed.store(true);
    }
  };
  int threads = s.buildThreads > 0 ? s.buildThreads : static_cast<int>(std::thread::hardware_concurrency());
  // hardware_concurrency may return 0, which the lower bound turns into 1. The upper bound is at
  // least 1 because the grid has at least one tile.
  threads = std::clamp(threads, 1, static_cast<int>(jobs.size()));
  {
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread is a worker as well; with one thread the pool stays
    // empty.
    for (int i = 1; i < threads; ++i) pool.emplace_back(work);
    work();
    // After the joins the workers' writes are visible here, and `tiles` can be read without
    // synchronisation.
    for (std::thread& t : pool) t.join();
  }
  // Needed on error returns once tiles may exist, as TileResult does not free its data. dtFree
  // accepts the null of an empty tile.
  auto freeTiles = [&] {
    for (TileResult& t : tiles) {
      dtFree(t.data);
      t.data = nullptr;
    }
  };
  for (const TileResult& t : tiles)
    if (!t.error.empty()) {
      freeTiles();
      return t.error;
    }

  // Detour mesh sized by what the tiles hold.
  int tileCount = 0, maxPolys = 0;
  for (const TileResult& t : tiles)
    if (t.data) {
      ++tileCount;
      maxPolys = std::max(maxPolys, t.polygons);
    }
  // No freeTiles here: a count of 0 means that no tile holds data.
  if (tileCount == 0) {
    return "no walkable polygons: the ground is covered by obstacles, steeper than agentMaxSlope, or in "
           "pieces smaller than regionMinSize";
  }
  // The two share 22 bits: 121 tiles take 7, which leaves 15 bits, or 32768 polygons per tile.
  if (BitsFor(tileCount) + BitsFor(maxPolys) > MAX_TILE_AND_POLY_BITS) {
    freeTiles();
    std::ostringstream m;
    m << tileCount << " tiles of up to " << maxPolys
      << " polygons are more than Detour's 32-bit polygon references address; raise cellSize or change tileSize";
    return m.str();
  }
  out = NavMeshTiles{};
  rcVcopy(out.params.orig, geometry.bmin);
  out.params.tileWidth = grid.tileWorld;
  out.params.tileHeight = grid.tileWorld;
  // Rounded up to powers of two, because Detour reserves whole bits for both numbers anyway: 121
  // tiles give 128 slots.
  out.params.maxTiles = 1 << BitsFor(tileCount);
  out.params.maxPolys = 1 << BitsFor(maxPolys);
  out.boundsMin = ToVec3(geometry.bmin);
  out.boundsMax = ToVec3(geometry.bmax);
  out.tiles.reserve(static_cast<size_t>(tileCount));
  for (TileResult& t : tiles) {
    if (!t.data) continue;
    // Ownership moves from the raw pointer to the blob, and the pointer is cleared so that nothing
    // can free the block twice.
    out.tiles.push_back(TileBlob{std::unique_ptr<unsigned char, TileBlobFree>(t.data), t.size});
    t.data = nullptr;
  }
  return {};
}

// Assembles the mesh from finished blobs and uses them up. On failure it returns null and sets
// `error`; blobs not yet added are still freed by their TileBlob.
std::shared_ptr<const NavMesh> MakeNavMesh(NavMeshTiles&& tiles, const NavMeshBuildSettings& s,
                                           double buildMilliseconds, std::string& error) {
  auto data = std::make_unique<NavMeshData>();
  data->mesh.reset(dtAllocNavMesh());
  if (!data->mesh || dtStatusFailed(data->mesh->init(&tiles.params))) {
    error = "dtNavMesh::init failed (out of memory?)";
    return nullptr;
  }
  NavMeshStats stats;
  for (TileBlob& t : tiles.tiles) {
    // A Detour tile block begins with its dtMeshHeader, so the count can be read straight from the
    // blob.
    const int polygons = reinterpret_cast<const dtMeshHeader*>(t.data.get())->polyCount;
    // DT_TILE_FREE_DATA makes the mesh free the block, but only once addTile has succeeded. Hence
    // the release comes afterwards: done earlier, a failure would leak the block; left out, it
    // would be freed twice.
    if (dtStatusFailed(data->mesh->addTile(t.data.get(), t.size, DT_TILE_FREE_DATA, 0, nullptr))) {
      error = "dtNavMesh::addTile failed";
      return nullptr;
    }
    (void)t.data.release();  // the mesh owns it now
    ++stats.tileCount;
    stats.polygonCount += polygons;
  }
  stats.boundsMin = tiles.boundsMin;
  stats.boundsMax = tiles.boundsMax;
  stats.buildMilliseconds = buildMilliseconds;
  return NavMeshFactory::Make(std::move(data), s, stats);
}

}  // namespace detail

NavMeshBuildResult BuildNavMesh(const NavMeshBuildInput& input, const NavMeshBuildSettings& s) {
  const auto started = std::chrono::steady_clock::now();
  NavMeshBuildResult result;
  detail::NavMeshTiles tiles;
  result.error = detail::BuildNavMeshTiles(input, s, tiles);
  if (!result.error.empty()) return result;
  // Taken before MakeNavMesh, which stores it in the mesh's stats, so the figure covers validation
  // and tile building but not the assembly.
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  result.mesh = detail::MakeNavMesh(std::move(tiles), s, ms, result.error);
  return result;
}

}  // namespace engine
