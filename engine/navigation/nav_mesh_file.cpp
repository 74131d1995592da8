/*
 * Turns a built mesh's tiles into one block of bytes and back into a mesh. Baking runs the
 * builder, writes a fixed header and the raw tiles, then patches in the checksum. Loading goes
 * from path to bytes to header checks, then tests each tile before Detour is given it. The writing
 * and reading halves share no field list, so the order and width of their calls must match. The
 * first failed check ends a load with a status and no mesh.
 */
#include "engine/navigation/nav_mesh_file.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "engine/core/fnv_hash.h"
#include "engine/navigation/detour_internal.h"
#include "engine/navigation/nav_mesh_cache.h"

namespace engine {

// The header's fields and Detour's tile data are written as the machine holds them.
static_assert(std::endian::native == std::endian::little, "baked navigation meshes are little-endian");

namespace {

// Eight characters with no terminating zero, so sizeof gives exactly the bytes written and
// compared.
constexpr char MAGIC[8] = {'D', 'H', 'N', 'A', 'V', 'M', 'S', 'H'};
// Must change with any change to the field order, widths or tile encoding, because the reader
// tells layouts apart by this number alone.
constexpr uint32_t FORMAT_VERSION = 1;
// Detour refs keep 22 bits for the tile and the polygon (see the builder).
constexpr int MAX_TILE_AND_POLY_BITS = 22;
// The builder's tiles are 16 to 1024 cells: a map of a few kilometres stays far below.
constexpr int MAX_TILES_A_SIDE = 4096;

// Appends the raw memory of each value, so it suits only plain data without pointers or padding,
// and integers need a fixed width.
class Writer {
 public:
  std::vector<uint8_t> bytes;
  template <class T>
  void Put(const T& v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    bytes.insert(bytes.end(), p, p + sizeof v);
  }
  void Put(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
};

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> b) : _b(b) {}
  template <class T>
  bool Get(T& v) {
    // `_at` never passes the end, so this subtraction cannot wrap, whereas `_at + sizeof v` could
    // for a huge position. On failure neither `v` nor the position changes.
    if (_b.size() - _at < sizeof v) return false;
    std::memcpy(&v, _b.data() + _at, sizeof v);
    _at += sizeof v;
    return true;
  }
  size_t Left() const { return _b.size() - _at; }
  // Does not check `n` itself: the caller compares it with Left() first.
  std::span<const uint8_t> Take(size_t n) {
    auto s = _b.subspan(_at, n);
    _at += n;
    return s;
  }

 private:
  std::span<const uint8_t> _b;
  size_t _at = 0;
};

// Coordinates of a sane map: Detour squares distances between them, and a
// distance that overflows leaves its nearest-point search without an edge.
constexpr float MAX_COORDINATE = 1e6f;  // [Units: m]

// The test is negated so that NaN, for which every comparison is false, is refused along with
// infinities.
bool Finite(const float* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!(std::abs(v[i]) <= MAX_COORDINATE)) return false;
  return true;
}

// A power of two shares no bit with the number below it: 8 & 7 is 0, but 12 & 11 is 8.
bool PowerOfTwoAtMost(int v, int bits) { return v >= 1 && v <= (1 << bits) && (v & (v - 1)) == 0; }

// Checks one tile the way dtNavMesh::addTile and the queries will read it:
// the sections its header counts fill exactly `size` bytes, and every index
// stays inside its section. Empty when it is sound.
std::string CheckTile(const uint8_t* data, int size, const dtNavMeshParams& params) {
  if (size < static_cast<int>(sizeof(dtMeshHeader))) return "shorter than a tile header";
  dtMeshHeader h;
  std::memcpy(&h, data, sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return "not Detour tile data of this version";
  if (h.polyCount < 1 || h.polyCount > params.maxPolys) return "polygon count out of range";
  // Polygons store their corners as 16-bit indices.
  if (h.vertCount < 3 || h.vertCount > 0xffff) return "vertex count out of range";
  // One detail entry per polygon is what lets the loop below index `detailsAt` by polygon number.
  if (h.maxLinkCount < 1 || h.detailMeshCount != h.polyCount || h.detailVertCount < 0 || h.detailTriCount < 0 ||
      h.bvNodeCount < 0 || h.bvNodeCount > 2 * h.polyCount)
    return "section counts out of range";
  if (h.offMeshConCount != 0 || h.offMeshBase != h.polyCount) return "off-mesh connections are not used";
  if (!Finite(h.bmin, 3) || !Finite(h.bmax, 3) || !Finite(&h.walkableHeight, 1) || !Finite(&h.walkableRadius, 1) ||
      !Finite(&h.walkableClimb, 1) || !std::isfinite(h.bvQuantFactor))
    return "a bound or agent size is not finite or beyond a million metres";

  // Section layout as dtCreateNavMeshData writes it and addTile reads it back.
  auto align = [](int64_t n) { return (n + 3) & ~int64_t{3}; };
  // Sizes are summed in 64 bits because a count near the int limit times a structure's size would
  // overflow 32. Each is rounded up to 4 bytes: 13 becomes 16, 12 stays 12.
  const int64_t header = align(sizeof(dtMeshHeader));
  const int64_t verts = align(int64_t{12} * h.vertCount);
  const int64_t polys = align(int64_t{sizeof(dtPoly)} * h.polyCount);
  const int64_t links = align(int64_t{sizeof(dtLink)} * h.maxLinkCount);
  const int64_t details = align(int64_t{sizeof(dtPolyDetail)} * h.detailMeshCount);
  const int64_t detailVerts = align(int64_t{12} * h.detailVertCount);
  const int64_t detailTris = align(int64_t{4} * h.detailTriCount);
  const int64_t bvTree = align(int64_t{sizeof(dtBVNode)} * h.bvNodeCount);
  // No count is negative here, so an exact match proves that each section lies inside the data.
  // The pointers below may be formed only after this test.
  if (header + verts + polys + links + details + detailVerts + detailTris + bvTree != size)
    return "its sections do not fill its size";

  const uint8_t* at = data + header;
  auto vertsAt = reinterpret_cast<const float*>(at);
  at += verts;
  auto polysAt = reinterpret_cast<const dtPoly*>(at);
  // Links are stepped over because addTile sets them up afresh when the tile is added.
  at += polys + links;
  auto detailsAt = reinterpret_cast<const dtPolyDetail*>(at);
  at += details;
  auto detailVertsAt = reinterpret_cast<const float*>(at);
  at += detailVerts;
  const uint8_t* trisAt = at;
  at += detailTris;
  auto bvAt = reinterpret_cast<const dtBVNode*>(at);

  if (!Finite(vertsAt, 3 * h.vertCount) || !Finite(detailVertsAt, 3 * h.detailVertCount))
    return "a vertex is not finite or beyond a million metres";
  for (int i = 0; i < h.polyCount; ++i) {
    const dtPoly& p = polysAt[i];
    if (p.getType() != DT_POLYTYPE_GROUND || p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON)
      return "polygon " + std::to_string(i) + " is not a ground polygon of 3 to 6 corners";
    for (int j = 0; j < p.vertCount; ++j) {
      if (p.verts[j] >= h.vertCount) return "polygon " + std::to_string(i) + " has a corner out of range";
      const unsigned short n = p.neis[j];
      // Zero means no neighbour, an external flag marks a border with another tile, and other
      // values are the polygon's index plus one. With 10 polygons, 10 names the last one and 11 is
      // refused.
      if (n != 0 && !(n & DT_EXT_LINK) && n - 1 >= h.polyCount)
        return "polygon " + std::to_string(i) + " has a neighbour out of range";
    }
    // Detour's nearest point on a polygon takes one of its detail triangles.
    const dtPolyDetail& d = detailsAt[i];
    if (d.triCount < 1) return "polygon " + std::to_string(i) + " has no detail triangles";
    // Widened to 64 bits because the bases are unsigned 32-bit: a base of 4294967295 plus 2 would
    // wrap to 1 and pass.
    if (int64_t{d.vertBase} + d.vertCount > h.detailVertCount || int64_t{d.triBase} + d.triCount > h.detailTriCount)
      return "polygon " + std::to_string(i) + " has detail out of range";
    // ... and, for a point beside the polygon, an edge of those on its outline.
    bool outline = false;
    for (int t = 0; t < d.triCount; ++t) {
      const uint8_t* tri = trisAt + 4 * (static_cast<size_t>(d.triBase) + t);
      for (int k = 0; k < 3; ++k) {
        // Corner numbers count the polygon's own corners first, then its detail vertices: with 5
        // and 2 of them, 0 to 6 are valid.
        if (tri[k] >= p.vertCount + d.vertCount)
          return "polygon " + std::to_string(i) + " has a detail triangle out of range";
        outline |= (dtGetDetailTriEdgeFlags(tri[3], k) & DT_DETAIL_EDGE_BOUNDARY) != 0;
      }
    }
    if (!outline) return "polygon " + std::to_string(i) + " has no detail edge on its outline";
  }
  for (int i = 0; i < h.bvNodeCount; ++i) {
    // A negative value is the distance to jump when the box is missed. Node 4 with -6 goes on at
    // 10, which is a valid end of the walk when there are 10 nodes. Being at least one, the jump
    // always moves forward.
    const int n = bvAt[i].i;
    // A leaf names a polygon; an inner node skips its subtree.
    if (n >= 0 ? n >= h.polyCount : int64_t{i} - n > h.bvNodeCount)
      return "bounding volume node " + std::to_string(i) + " out of range";
  }
  return {};
}

NavMeshFileResult Damaged(std::string why) {
  return NavMeshFileResult{NavMeshFileStatus::Damaged, nullptr, std::move(why)};
}

}  // namespace

// Baking and reading both pass the bytes from NAV_MESH_FILE_HEADER_SIZE on; the header is outside
// the sum, since it holds the sum itself.
uint64_t NavMeshFileChecksum(std::span<const uint8_t> bytes) {
  FnvHash h;
  h.Bytes(bytes.data(), bytes.size());
  return h.value;
}

std::vector<uint8_t> BakeNavMesh(const NavMeshBuildInput& input, const NavMeshBuildSettings& settings,
                                 std::string& error) {
  detail::NavMeshTiles tiles;
  error = detail::BuildNavMeshTiles(input, settings, tiles);
  if (!error.empty()) return {};
  Writer w;
  w.Put(MAGIC, sizeof MAGIC);
  w.Put(FORMAT_VERSION);
  w.Put(NavMeshCache::Digest(input, settings));
  w.Put(tiles.params.orig, sizeof tiles.params.orig);
  w.Put(tiles.params.tileWidth);
  w.Put(tiles.params.tileHeight);
  w.Put(static_cast<int32_t>(tiles.params.maxTiles));
  w.Put(static_cast<int32_t>(tiles.params.maxPolys));
  w.Put(tiles.boundsMin);
  w.Put(tiles.boundsMax);
  w.Put(static_cast<uint32_t>(tiles.tiles.size()));
  // The fields so far take 76 bytes, and the 8 of the checksum bring the header to its 84. Zero
  // holds the place until the tiles are written. An offset is kept because a pointer would dangle
  // when the vector grows.
  const size_t checksumAt = w.bytes.size();
  w.Put(uint64_t{0});
  for (const detail::TileBlob& t : tiles.tiles) {
    w.Put(static_cast<uint32_t>(t.size));
    w.Put(t.data.get(), static_cast<size_t>(t.size));
  }
  const uint64_t sum = NavMeshFileChecksum(std::span(w.bytes).subspan(NAV_MESH_FILE_HEADER_SIZE));
  std::memcpy(w.bytes.data() + checksumAt, &sum, sizeof sum);
  // A member of a local is not moved implicitly, so without std::move the whole file would be
  // copied.
  return std::move(w.bytes);
}

NavMeshFileResult ReadNavMeshFile(std::span<const uint8_t> bytes, uint64_t digest,
                                  const NavMeshBuildSettings& settings) {
  const auto started = std::chrono::steady_clock::now();
  Reader r(bytes);
  char magic[8];
  uint32_t version = 0, tileCount = 0;
  uint64_t fileDigest = 0, checksum = 0;
  detail::NavMeshTiles tiles;
  dtNavMeshParams& p = tiles.params;
  int32_t maxTiles = 0, maxPolys = 0;
  // Fields are read in the order BakeNavMesh writes them.
  if (!r.Get(magic) || std::memcmp(magic, MAGIC, sizeof MAGIC) != 0) return Damaged("not a baked navigation mesh");
  if (!r.Get(version)) return Damaged("truncated header");
  // Tested before the remaining fields are read, as another version may lay them out differently.
  if (version != FORMAT_VERSION)
    return Damaged("format version " + std::to_string(version) + ", this build reads " +
                   std::to_string(FORMAT_VERSION));
  if (!r.Get(fileDigest) || !r.Get(p.orig) || !r.Get(p.tileWidth) || !r.Get(p.tileHeight) || !r.Get(maxTiles) ||
      !r.Get(maxPolys) || !r.Get(tiles.boundsMin) || !r.Get(tiles.boundsMax) || !r.Get(tileCount) ||
      !r.Get(checksum))
    return Damaged("truncated header");
  // Comes before the checksum, so an outdated file is reported as Stale without hashing its tiles.
  if (fileDigest != digest)
    return NavMeshFileResult{NavMeshFileStatus::Stale, nullptr,
                             "baked from other map data or settings: the map changed since it was baked"};
  // The reads above consumed all 84 header bytes, so this subspan starts within the data or at its
  // end.
  if (NavMeshFileChecksum(bytes.subspan(NAV_MESH_FILE_HEADER_SIZE)) != checksum)
    return Damaged("its checksum does not match its contents");
  p.maxTiles = maxTiles;
  p.maxPolys = maxPolys;
  if (!Finite(p.orig, 3) || !Finite(&p.tileWidth, 1) || !(p.tileWidth > 0.0f) || !Finite(&p.tileHeight, 1) ||
      !(p.tileHeight > 0.0f) || !Finite(&tiles.boundsMin.x, 3) || !Finite(&tiles.boundsMax.x, 3))
    return Damaged("the tile grid is not finite or beyond a million metres");
  // A query walks the grid cells its box covers: a grid far finer than the
  // mesh it holds would make every search of the mesh crawl.
  for (int axis : {0, 2}) {
    // Detour's tile height is the extent along Z, not up.
    const float side = axis == 0 ? p.tileWidth : p.tileHeight;
    const float span = tiles.boundsMax[axis] - tiles.boundsMin[axis];
    // Reversed bounds give a negative span and fail too. A span of 200 m with 0.04 m tiles would
    // be 5000 a side and is refused.
    if (!(span >= 0.0f) || span / side > MAX_TILES_A_SIDE)
      return Damaged("the tile grid is more than " + std::to_string(MAX_TILES_A_SIDE) + " tiles a side");
  }
  // For a power of two, the trailing zeros are the bits its indices need. 1024 tiles and 4096
  // polygons take 10 + 12 = 22 and fit; 2048 tiles would take 23.
  if (!PowerOfTwoAtMost(maxTiles, MAX_TILE_AND_POLY_BITS) || !PowerOfTwoAtMost(maxPolys, MAX_TILE_AND_POLY_BITS) ||
      std::countr_zero(static_cast<uint32_t>(maxTiles)) + std::countr_zero(static_cast<uint32_t>(maxPolys)) >
          MAX_TILE_AND_POLY_BITS)
    return Damaged("the tile grid is more than Detour's polygon references address");
  // Also bounds the reserve below.
  if (tileCount < 1 || tileCount > static_cast<uint32_t>(maxTiles)) return Damaged("tile count out of range");
  tiles.tiles.reserve(tileCount);
  for (uint32_t i = 0; i < tileCount; ++i) {
    uint32_t size = 0;
    // The size must also fit an int, the type in which TileBlob and CheckTile hold it.
    if (!r.Get(size) || size > r.Left() || size > static_cast<uint32_t>(std::numeric_limits<int>::max()))
      return Damaged("tile " + std::to_string(i) + " is truncated");
    std::span<const uint8_t> blob = r.Take(size);
    // Checked on an aligned copy: Detour reads the data in place as its structures.
    auto* data = static_cast<unsigned char*>(dtAlloc(size > 0 ? size : 1, DT_ALLOC_PERM));
    if (!data) return Damaged("out of memory");
    // The blob owns the memory before any check can return, so a refused tile is freed.
    tiles.tiles.push_back(detail::TileBlob{std::unique_ptr<unsigned char, detail::TileBlobFree>(data),
                                           static_cast<int>(size)});
    if (size > 0) std::memcpy(data, blob.data(), size);
    if (std::string e = CheckTile(data, static_cast<int>(size), p); !e.empty())
      return Damaged("tile " + std::to_string(i) + ": " + e);
  }
  if (r.Left() != 0) return Damaged(std::to_string(r.Left()) + " bytes after the last tile");
  std::string error;
  // Taken before MakeNavMesh, so the time covers reading and checking but not assembling the mesh.
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  std::shared_ptr<const NavMesh> mesh = detail::MakeNavMesh(std::move(tiles), settings, ms, error);
  if (!mesh) return Damaged(error);
  return NavMeshFileResult{NavMeshFileStatus::Loaded, std::move(mesh), {}};
}

NavMeshFileResult LoadNavMeshFile(const std::filesystem::path& path, uint64_t digest,
                                  const NavMeshBuildSettings& settings) {
  std::error_code ec;
  // With an error code nothing is thrown: a directory or a path that cannot be examined counts as
  // Missing, the default status.
  if (!std::filesystem::is_regular_file(path, ec)) return NavMeshFileResult{};
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration. If no bytes
  // arrive, the signature test reports Damaged.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Damaged("cannot be read");
  return ReadNavMeshFile(bytes, digest, settings);
}

}  // namespace engine
