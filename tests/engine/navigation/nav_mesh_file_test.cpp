// Baked navigation meshes: a load is the build, tile for tile; a changed map, a
// damaged or foreign file never loads.
#include "engine/navigation/nav_mesh_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include <DetourCommon.h>

#include "engine/navigation/detour_internal.h"
#include "engine/navigation/nav_mesh_cache.h"
#include "nav_test_maps.h"

using engine::NavMeshBuildInput;
using engine::NavMeshBuildSettings;
using engine::NavMeshFileStatus;
using engine::Vec3;

namespace {

// The tile section starts at this offset, and the last eight bytes before it hold that section's
// checksum.
constexpr size_t HEADER = engine::NAV_MESH_FILE_HEADER_SIZE;

// 60 x 60 m (several tiles) with a few turned blocks.
NavMeshBuildInput Town() {
  NavMeshBuildInput in = navtest::Ground(60.0f);
  // Blocks alternate between the two sides and each turns 15 degrees further: i = 3 stands at x =
  // 4, z = -8 with a yaw of 45.
  for (int i = 0; i < 6; ++i)
    in.obstacles.push_back({Vec3(-20.0f + 8.0f * i, 2, i % 2 ? -8.0f : 8.0f), Vec3(2, 2, 3), 15.0f * i});
  return in;
}

// An empty result means the bake failed. The check is an EXPECT because gtest's ASSERT macros
// return without a value and cannot be used in a function that returns one.
std::vector<uint8_t> Bake(const NavMeshBuildInput& in, const NavMeshBuildSettings& s = {}) {
  std::string error;
  std::vector<uint8_t> bytes = engine::BakeNavMesh(in, s, error);
  EXPECT_FALSE(bytes.empty()) << error;
  return bytes;
}

// Detour's view of a mesh: every tile's reference and data, as queries read them.
std::vector<std::pair<dtTileRef, std::vector<uint8_t>>> Tiles(const engine::NavMesh& mesh) {
  const dtNavMesh& dt = *mesh.Data().mesh;
  std::vector<std::pair<dtTileRef, std::vector<uint8_t>>> out;
  for (int i = 0; i < dt.getMaxTiles(); ++i) {
    const dtMeshTile* t = dt.getTile(i);
    // Detour keeps a fixed array of tile slots, and a slot without a header holds no tile.
    if (!t || !t->header) continue;
    // The bytes are copied, so the result stays valid after the mesh is gone.
    out.emplace_back(dt.getTileRef(t), std::vector<uint8_t>(t->data, t->data + t->dataSize));
  }
  return out;
}

// Rewrites the header's checksum after an edit, so the edit reaches the tile checks.
void Reseal(std::vector<uint8_t>& bytes) {
  // The sum covers only what follows the header, so edits inside the header neither break it nor
  // need it renewed. `bytes` must hold at least HEADER bytes, or the subspan and the write would
  // run past its end.
  const uint64_t sum = engine::NavMeshFileChecksum(std::span(bytes).subspan(HEADER));
  std::memcpy(bytes.data() + HEADER - sizeof sum, &sum, sizeof sum);
}

// Offset of the first tile's Detour data.
constexpr size_t FIRST_TILE = HEADER + sizeof(uint32_t);

// `offset` counts from the tile's dtMeshHeader, past the 32-bit tile size in front of it. The
// pointer goes into the vector's own storage and is good only until the vector reallocates.
template <class T>
T* InFirstTile(std::vector<uint8_t>& bytes, size_t offset) {
  return reinterpret_cast<T*>(bytes.data() + FIRST_TILE + offset);
}

dtMeshHeader FirstTileHeader(const std::vector<uint8_t>& bytes) {
  dtMeshHeader h;
  std::memcpy(&h, bytes.data() + FIRST_TILE, sizeof h);
  return h;
}

// The polygons follow the header and the vertices of three floats (12 bytes) each, and Detour pads
// each section to four bytes.
size_t PolysOffset(const dtMeshHeader& h) {
  return dtAlign4(sizeof(dtMeshHeader)) + dtAlign4(12 * h.vertCount);
}

}  // namespace

TEST(NavMeshFile, ALoadedMeshIsTheBuiltOneTileForTile) {
  const NavMeshBuildInput in = Town();
  NavMeshBuildSettings settings;
  // Differs from the default, so the Settings() comparison below would notice a loader that
  // dropped the caller's settings.
  settings.maxAgents = 300;
  const std::vector<uint8_t> bytes = Bake(in, settings);
  auto built = navtest::Build(in, settings);
  engine::NavMeshFileResult loaded =
      engine::ReadNavMeshFile(bytes, engine::NavMeshCache::Digest(in, settings), settings);
  ASSERT_EQ(loaded.status, NavMeshFileStatus::Loaded) << loaded.error;
  ASSERT_TRUE(built && loaded.mesh);
  EXPECT_GT(built->TileCount(), 1);
  EXPECT_EQ(loaded.mesh->TileCount(), built->TileCount());
  EXPECT_EQ(loaded.mesh->PolygonCount(), built->PolygonCount());
  EXPECT_EQ(loaded.mesh->BoundsMin(), built->BoundsMin());
  EXPECT_EQ(loaded.mesh->BoundsMax(), built->BoundsMax());
  EXPECT_EQ(loaded.mesh->Settings(), settings);
  // Equal content does not mean equal identity: the loaded mesh has an id of its own.
  EXPECT_NE(loaded.mesh->Id(), built->Id());
  // Detour writes the links into a tile's data when the tile is added to a mesh. Equal bytes
  // therefore show that the tiles were also connected the same way, not just stored the same way.
  EXPECT_TRUE(Tiles(*loaded.mesh) == Tiles(*built)) << "same references, same bytes (links included)";

  // The builder is deterministic, so a rebake writes the same file.
  EXPECT_EQ(Bake(in, settings), bytes);
}

TEST(NavMeshFile, AFileOfOtherMapDataOrSettingsIsStale) {
  const NavMeshBuildInput in = Town();
  const std::vector<uint8_t> bytes = Bake(in);
  NavMeshBuildInput moved = in;
  // One centimetre is far below the cell size and might not change the mesh at all, yet the digest
  // has to differ because it stands for the map data and not for the result.
  moved.obstacles[2].center.x += 0.01f;
  NavMeshBuildSettings finer;
  finer.cellSize = 0.25f;
  NavMeshBuildSettings fewer;
  fewer.maxAgents = 10;
  for (uint64_t digest : {engine::NavMeshCache::Digest(moved, {}), engine::NavMeshCache::Digest(in, finer),
                          engine::NavMeshCache::Digest(in, fewer)}) {
    // The bytes are intact and the settings passed are the ones they were baked with. The digest
    // alone is wrong, so the answer must be Stale and not Damaged.
    engine::NavMeshFileResult r = engine::ReadNavMeshFile(bytes, digest, {});
    EXPECT_EQ(r.status, NavMeshFileStatus::Stale);
    EXPECT_EQ(r.mesh, nullptr);
    EXPECT_NE(r.error.find("map changed"), std::string::npos) << r.error;
  }
}

TEST(NavMeshFile, EveryTruncationAndStrayByteIsDamage) {
  const NavMeshBuildInput in = Town();
  const std::vector<uint8_t> bytes = Bake(in);
  const uint64_t digest = engine::NavMeshCache::Digest(in, {});
  ASSERT_GT(bytes.size(), 2000u);
  // Every prefix in the header, then a spread over the tiles; the last byte too.
  std::vector<size_t> lengths;
  for (size_t n = 0; n < HEADER + 16; ++n) lengths.push_back(n);
  // 97 leaves a remainder of 1 when divided by 4, so any four cuts in a row end at all four
  // alignments within a 32-bit word.
  for (size_t n = HEADER + 16; n < bytes.size(); n += 97) lengths.push_back(n);
  lengths.push_back(bytes.size() - 1);
  for (size_t n : lengths) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(n));
    // Resealed too: a cut file with a fitting checksum must fail on its sizes.
    for (bool reseal : {false, true}) {
      // A cut shorter than the header has no room for the checksum and is tried unchanged both
      // times. At n == HEADER the checksum is that of an empty tile section.
      if (reseal && n >= HEADER) Reseal(cut);
      engine::NavMeshFileResult r = engine::ReadNavMeshFile(cut, digest, {});
      EXPECT_EQ(r.status, NavMeshFileStatus::Damaged) << n << " bytes: " << r.error;
      EXPECT_EQ(r.mesh, nullptr);
    }
  }
  std::vector<uint8_t> longer = bytes;
  longer.push_back(0);
  EXPECT_EQ(engine::ReadNavMeshFile(longer, digest, {}).status, NavMeshFileStatus::Damaged);
  // With a fitting checksum only the walk over the tiles can notice the extra byte, so the message
  // must be about data left over.
  Reseal(longer);
  EXPECT_NE(engine::ReadNavMeshFile(longer, digest, {}).error.find("after the last tile"), std::string::npos);
}

TEST(NavMeshFile, DamagedContentsAreRefusedWithWhatIsWrong) {
  const NavMeshBuildInput in = Town();
  const std::vector<uint8_t> good = Bake(in);
  const uint64_t digest = engine::NavMeshCache::Digest(in, {});
  // Taken from the undamaged file. Each edit works on a new copy of it, so the offsets computed
  // here hold for all the cases.
  const dtMeshHeader h = FirstTileHeader(good);
  // One of the cases edits the detail record of the second polygon, so there must be one.
  ASSERT_GT(h.polyCount, 1);
  const size_t polys = PolysOffset(h);
  // After the polygons come the links, detail meshes, detail vertices, detail triangles and the
  // bounding volume tree, in Detour's order. Each offset is the previous one plus the padded size
  // of the section between, so a mistake in one shifts all that follow.
  const size_t details = polys + dtAlign4(sizeof(dtPoly) * h.polyCount) + dtAlign4(sizeof(dtLink) * h.maxLinkCount);
  const size_t detailTris =
      details + dtAlign4(sizeof(dtPolyDetail) * h.detailMeshCount) + dtAlign4(12 * h.detailVertCount);
  const size_t bvTree = detailTris + dtAlign4(4 * h.detailTriCount);
  // Two cases edit the bounding volume tree and would write outside it if the tile had none.
  ASSERT_GT(h.bvNodeCount, 0);

  struct Case {
    const char* what;
    // Makes a difference only to edits in the tile section. Without resealing, such an edit stops
    // at the checksum and never reaches the check the case is meant for.
    bool reseal;  // false: the checksum itself catches it
    std::function<void(std::vector<uint8_t>&)> edit;
    const char* message;
  };
  const Case cases[] = {
      {"another kind of file", false, [](auto& b) { b[0] = 'X'; }, "not a baked navigation mesh"},
      {"a newer format", false, [](auto& b) { b[8] = 2; }, "format version 2"},
      {"a flipped bit in a tile", false, [](auto& b) { b[b.size() / 2] ^= 0x10; }, "checksum"},
      {"a grid of zero width", true,
       [](auto& b) {
         const float zero = 0.0f;
         std::memcpy(b.data() + 32, &zero, sizeof zero);
       },
       "tile grid is not finite"},
      {"a grid far finer than its mesh", true,
       [](auto& b) {
         // This is positive and finite, so the zero width check does not catch it. At 1 mm a tile,
         // a 60 m mesh would span some 60000 tiles a side.
         const float tiny = 1e-3f;
         std::memcpy(b.data() + 32, &tiny, sizeof tiny);
       },
       "tiles a side"},
      {"more polygon bits than references hold", true,
       [](auto& b) {
         // A reference packs a tile index and a polygon index into one integer. 1 << 21 values
         // need 21 bits, so the two together take 42, more than a 32-bit dtPolyRef can hold.
         const int32_t huge = 1 << 21;
         std::memcpy(b.data() + 40, &huge, sizeof huge);
         std::memcpy(b.data() + 44, &huge, sizeof huge);
       },
       "more than Detour"},
      {"no tiles", true, [](auto& b) { std::memset(b.data() + 72, 0, 4); }, "tile count"},
      {"a tile size beyond the file", true, [](auto& b) { std::memset(b.data() + HEADER, 0xff, 4); }, "truncated"},
      {"a tile of another Detour version", true, [](auto& b) { InFirstTile<dtMeshHeader>(b, 0)->version = 6; },
       "version"},
      {"a tile whose counts overrun its data", true, [](auto& b) { InFirstTile<dtMeshHeader>(b, 0)->vertCount += 1; },
       "sections do not fill"},
      {"no links to connect into", true,
       [&](auto& b) {
         // Moves the link space into the vertices so the size still adds up.
         auto* th = InFirstTile<dtMeshHeader>(b, 0);
         // Kept before the field is zeroed, because the same number has to go to the vertices.
         // With 10 links, 120 bytes leave one section and 120 join the other, so the total still
         // fits and only a check on the counts themselves can object.
         const int links = th->maxLinkCount;
         th->maxLinkCount = 0;
         th->vertCount += links;  // a dtLink is 12 bytes, a vertex too
       },
       "section counts"},
      {"a corner out of range", true, [&](auto& b) { InFirstTile<dtPoly>(b, polys)->verts[1] = 0xfffe; }, "corner"},
      {"a neighbour out of range", true,
       [&](auto& b) { InFirstTile<dtPoly>(b, polys)->neis[0] = static_cast<unsigned short>(h.polyCount + 1); },
       "neighbour"},
      {"an off-mesh polygon", true,
       [&](auto& b) { InFirstTile<dtPoly>(b, polys)->setType(DT_POLYTYPE_OFFMESH_CONNECTION); }, "ground polygon"},
      {"detail beyond its triangles", true,
       [&](auto& b) { InFirstTile<dtPolyDetail>(b, details)->triBase = static_cast<unsigned>(h.detailTriCount); },
       "detail out of range"},
      {"a polygon without detail triangles", true,
       [&](auto& b) { InFirstTile<dtPolyDetail>(b, details + sizeof(dtPolyDetail))->triCount = 0; },
       "no detail triangles"},
      {"detail triangles with no edge on the outline", true,
       [&](auto& b) {
         // A detail triangle is four bytes, three corner indices and then the edge flags, so the
         // flags of triangle 2 are at 4 * 2 + 3 = 11. Clearing them all leaves no edge marked as
         // part of a polygon's outline.
         for (int t = 0; t < h.detailTriCount; ++t) InFirstTile<uint8_t>(b, detailTris + 4 * t + 3)[0] = 0;
       },
       "no detail edge on its outline"},
      {"a bounding volume leaf naming no polygon", true,
       [&](auto& b) {
         auto* nodes = InFirstTile<dtBVNode>(b, bvTree);
         for (int i = 0; i < h.bvNodeCount; ++i)
           if (nodes[i].i >= 0) {
             // Valid indices end at polyCount - 1, so this is the smallest one that is wrong.
             nodes[i].i = h.polyCount;
             break;
           }
       },
       "bounding volume"},
      {"a bounding volume skip past the tree", true,
       [&](auto& b) { InFirstTile<dtBVNode>(b, bvTree)->i = -(h.bvNodeCount + 1); }, "bounding volume"},
      {"a vertex that is not a number", true,
       [&](auto& b) {
         // The bit pattern of a quiet NaN, written over the x of the first vertex.
         const uint32_t nan = 0x7fc00000u;
         std::memcpy(b.data() + FIRST_TILE + dtAlign4(sizeof(dtMeshHeader)), &nan, sizeof nan);
       },
       "not finite"},
      {"a vertex beyond any map", true,
       [&](auto& b) {
         // A finite number, so it passes the check for NaN and infinity and must fail on its size.
         // The extra 4 bytes make it the y of the first vertex.
         const float far = 1e30f;
         std::memcpy(b.data() + FIRST_TILE + dtAlign4(sizeof(dtMeshHeader)) + 4, &far, sizeof far);
       },
       "beyond a million metres"},
  };
  for (const Case& c : cases) {
    // A new copy for each case, so that damage does not add up and each message belongs to one
    // edit.
    std::vector<uint8_t> bytes = good;
    c.edit(bytes);
    if (c.reseal) Reseal(bytes);
    engine::NavMeshFileResult r = engine::ReadNavMeshFile(bytes, digest, {});
    EXPECT_EQ(r.status, NavMeshFileStatus::Damaged) << c.what;
    EXPECT_EQ(r.mesh, nullptr) << c.what;
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.what << ": " << r.error;
  }
}

// The cache's side: a baked file is used when it fits, reported once when it
// does not, and the mesh is built as without it.
TEST(NavMeshFile, TheCacheLoadsAFittingFileAndBuildsPastAStaleOrDamagedOne) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("navmesh-file-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "Town.navmesh";
  const NavMeshBuildInput in = Town();
  const std::vector<uint8_t> bytes = Bake(in);
  auto write = [&](const std::vector<uint8_t>& b) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the cache opens the file.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  };
  std::vector<uint8_t> damaged = bytes;
  // Flips one bit near the end of the tile section without resealing, so the checksum no longer
  // fits.
  damaged[damaged.size() - 3] ^= 1;
  NavMeshBuildInput edited = in;
  // One block fewer gives another digest, while `bytes` still carries the digest of the full town.
  edited.obstacles.pop_back();

  struct Case {
    const char* what;
    const std::vector<uint8_t>* file;  // null: none
    const NavMeshBuildInput* input;
    bool loaded;
    const char* warning;  // fragment of the one warning, or null for none
  };
  const Case cases[] = {
      {"a fitting file", &bytes, &in, true, nullptr},
      {"no file", nullptr, &in, false, nullptr},
      {"an edited map", &bytes, &edited, false, "map changed"},
      {"a damaged file", &damaged, &in, false, "checksum"},
  };
  engine::NavMeshCache cache;
  for (const Case& c : cases) {
    // All the cases use the same name, and an entry left from the case before could answer without
    // looking at the file. Clearing the cache and removing the file make each case start from
    // nothing.
    cache.Clear();
    fs::remove(file);
    if (c.file) write(*c.file);
    // One capture for each case, covering both calls below, so the counts show what the pair
    // logged together.
    engine::LogCapture log;
    engine::NavMeshBuildResult first = cache.GetOrBuild("Test/Town", *c.input, {}, file);
    // The same request again, which has to be answered from the entry the first one made. That is
    // why the load, build and warning lines are each expected at most once for two calls.
    engine::NavMeshBuildResult again = cache.GetOrBuild("Test/Town", *c.input, {}, file);
    ASSERT_TRUE(first && again) << c.what << ": " << first.error;
    EXPECT_EQ(first.fromBakedFile, c.loaded) << c.what;
    EXPECT_EQ(again.mesh, first.mesh) << c.what << ": the second copy shares the entry";
    EXPECT_EQ(again.fromBakedFile, c.loaded) << c.what;
    EXPECT_EQ(log.Count("NavMeshCache: loaded 'Test/Town'"), c.loaded ? 1 : 0) << c.what;
    EXPECT_EQ(log.Count("NavMeshCache: built 'Test/Town'"), c.loaded ? 0 : 1) << c.what;
    // An absent file is normal and gives no warning; only a file that is there but does not fit is
    // reported.
    EXPECT_EQ(log.Count("is not used"), c.warning ? 1 : 0) << c.what;
    if (c.warning) {
      EXPECT_EQ(log.Count(c.warning), 1) << c.what;
    }
    // Whatever the file, the mesh is the one the map's data builds.
    EXPECT_TRUE(Tiles(*first.mesh) == Tiles(*navtest::Build(*c.input))) << c.what;
  }
  fs::remove_all(dir);
}
