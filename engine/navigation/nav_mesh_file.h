#pragma once
// Baked navigation meshes: the Detour tiles of a built mesh written next to the
// map data ("Maps/Map0.navmesh"), so a level start loads them instead of
// running Recast.
//
//   std::string error;
//   std::vector<uint8_t> bytes = BakeNavMesh(input, settings, error);   // the map tool
//   NavMeshFileResult r = LoadNavMeshFile(path, NavMeshCache::Digest(input, settings), settings);
//
// A file remembers the digest of the input and settings it was built from; a
// load with another digest is `Stale` and gives no mesh, so an edited map is
// built again rather than walked on an old mesh. The tiles are the builder's
// bytes, so a loaded mesh answers every query exactly as a fresh build does.
//
// Format (little-endian), every size checked before use:
//   header   "DHNAVMSH", u32 format version, u64 digest, f32 origin[3],
//            f32 tile width, f32 tile depth, i32 max tiles, i32 max polygons,
//            f32 bounds min[3], f32 bounds max[3], u32 tile count,
//            u64 FNV-1a of everything after the header
//   tiles    per tile: u32 size, then that many bytes of Detour tile data,
//            whose own counts, indices and layout are checked against its size
//            and whose coordinates must lie within a million metres
// A short, damaged or foreign file is `Damaged` with a message; nothing in it
// can make the reader or Detour read outside the data.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_mesh_build_input.h"
#include "engine/navigation/nav_mesh_build_settings.h"

namespace engine {

enum class NavMeshFileStatus { Loaded, Missing, Stale, Damaged };

struct NavMeshFileResult {
  NavMeshFileStatus status = NavMeshFileStatus::Missing;
  std::shared_ptr<const NavMesh> mesh;  // only when Loaded
  std::string error;                    // why it is Stale or Damaged
};

// Builds the mesh and returns the file's bytes; empty with `error` set when the
// build fails.
std::vector<uint8_t> BakeNavMesh(const NavMeshBuildInput& input, const NavMeshBuildSettings& settings,
                                 std::string& error);

// Reads a baked file's bytes into a mesh with `settings` (those the digest
// covers). Stale when the file's digest is not `digest`.
NavMeshFileResult ReadNavMeshFile(std::span<const uint8_t> bytes, uint64_t digest,
                                  const NavMeshBuildSettings& settings);
// The same for the file at `path`; Missing when there is none.
NavMeshFileResult LoadNavMeshFile(const std::filesystem::path& path, uint64_t digest,
                                  const NavMeshBuildSettings& settings);

// The checksum the header keeps of the bytes after it (exposed so the fuzz
// target can reach the tile checks behind it).
uint64_t NavMeshFileChecksum(std::span<const uint8_t> afterHeader);
inline constexpr size_t NAV_MESH_FILE_HEADER_SIZE = 84;

}  // namespace engine
