// Baked navigation meshes (Maps/*.navmesh): any bytes, the reader and, for a
// file it accepts, the queries a level runs on it. The header's digest is taken
// as the expected one and its checksum is rewritten, so inputs get past both to
// the tile checks behind them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "engine/core/log.h"
#include "engine/navigation/nav_mesh_file.h"
#include "engine/navigation/nav_mesh_path.h"
#include "engine/navigation/nav_mesh_system.h"
#include "engine/scene/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    engine::log::SetStderrEnabled(false);
    return true;
  }();
  (void)quiet;
  constexpr size_t HEADER = engine::NAV_MESH_FILE_HEADER_SIZE;
  std::vector<uint8_t> bytes(data, data + size);
  uint64_t digest = 0;
  if (bytes.size() >= 20) std::memcpy(&digest, bytes.data() + 12, sizeof digest);
  if (bytes.size() >= HEADER) {
    const uint64_t sum = engine::NavMeshFileChecksum(std::span(bytes).subspan(HEADER));
    std::memcpy(bytes.data() + HEADER - sizeof sum, &sum, sizeof sum);
  }
  engine::NavMeshBuildSettings settings;
  settings.maxAgents = 8;
  engine::NavMeshFileResult r = engine::ReadNavMeshFile(bytes, digest, settings);
  if (r.status != engine::NavMeshFileStatus::Loaded) return 0;
  engine::World world;
  auto& nav = world.GetSystem<engine::NavMeshSystem>();
  if (!nav.SetNavMesh(r.mesh)) return 0;
  const engine::Vec3 lo = r.mesh->BoundsMin(), hi = r.mesh->BoundsMax();
  const engine::Vec3 a = lo + (hi - lo) * 0.25f, b = lo + (hi - lo) * 0.75f;
  (void)nav.SamplePosition(a, 1000.0f);
  engine::NavMeshPath path;
  (void)nav.CalculatePath(a, b, path);
  return 0;
}
