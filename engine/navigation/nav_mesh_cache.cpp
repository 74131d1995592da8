/*
 * Keeps one navigation mesh per key and hands it out again for as long as the digest of its input
 * and settings stays the same. GetOrBuild tries the map, then the baked file, then the builder,
 * and stores what succeeds. `_mutex` guards `_entries` and is held for map access alone, not while
 * a mesh is loaded or built.
 */
#include "engine/navigation/nav_mesh_cache.h"

#include "engine/core/fnv_hash.h"
#include "engine/core/log.h"
#include "engine/navigation/nav_mesh_file.h"

namespace engine {

namespace {

// Raised whenever the builder's output changes for the same data, so baked
// files of the old builder are stale rather than loaded.
constexpr uint64_t BUILDER_REVISION = 1;

}  // namespace

// Settings enter as their JSON text, so a change in any key that ToJson writes alters the digest.
// GetOrBuild compares it with the cached entry and passes it to LoadNavMeshFile.
uint64_t NavMeshCache::Digest(const NavMeshBuildInput& input, const NavMeshBuildSettings& settings) {
  FnvHash h;
  const uint64_t fingerprint = input.Fingerprint();
  const std::string json = settings.ToJson().dump();
  h.Bytes(&BUILDER_REVISION, sizeof BUILDER_REVISION);
  h.Bytes(&fingerprint, sizeof fingerprint);
  h.Bytes(json.data(), json.size());
  return h.value;
}

// The local static is created on the first call, which C++ makes thread-safe.
NavMeshCache& NavMeshCache::Shared() {
  static NavMeshCache cache;
  return cache;
}

// Two threads that ask for the same new key at once may both build it; the later store stays in
// the map, and each caller keeps a valid mesh.
NavMeshBuildResult NavMeshCache::GetOrBuild(const std::string& key, const NavMeshBuildInput& input,
                                            const NavMeshBuildSettings& settings,
                                            const std::filesystem::path& baked) {
  const uint64_t digest = Digest(input, settings);
  bool replacing = false;
  {
    std::lock_guard lock(_mutex);
    auto it = _entries.find(key);
    if (it != _entries.end()) {
      if (it->second.digest == digest) return NavMeshBuildResult{it->second.mesh, {}, it->second.fromBakedFile};
      replacing = true;
    }
  }
  // Loaded or built outside the lock: other keys need not wait.
  if (!baked.empty()) {
    NavMeshFileResult file = LoadNavMeshFile(baked, digest, settings);
    if (file.status == NavMeshFileStatus::Loaded) {
      log::Info("NavMeshCache: loaded '" + key + "' from " + baked.string() + ": " +
                std::to_string(file.mesh->TileCount()) + " tiles, " + std::to_string(file.mesh->PolygonCount()) +
                " polygons in " + std::to_string(static_cast<int>(file.mesh->BuildMilliseconds())) + " ms");
      std::lock_guard lock(_mutex);
      _entries[key] = Entry{digest, file.mesh, true};
      return NavMeshBuildResult{file.mesh, {}, true};
    }
    // A missing file falls through to the build quietly; any other status is logged with its
    // reason.
    if (file.status != NavMeshFileStatus::Missing)
      log::Warning("NavMeshCache: " + baked.string() + " is not used (" + file.error + "); building '" + key +
                   "' instead");
  }
  NavMeshBuildResult built = BuildNavMesh(input, settings);
  // Returns before the store, so a failed rebuild leaves the key's earlier entry in place.
  if (!built) return built;
  if (replacing) log::Warning("NavMeshCache: '" + key + "' is built again: its input or settings changed");
  log::Info("NavMeshCache: built '" + key + "': " + std::to_string(built.mesh->TileCount()) + " tiles, " +
            std::to_string(built.mesh->PolygonCount()) + " polygons in " +
            std::to_string(static_cast<int>(built.mesh->BuildMilliseconds())) + " ms");
  std::lock_guard lock(_mutex);
  _entries[key] = Entry{digest, built.mesh};
  return built;
}

// Compares no digest: the result is whatever was stored last under the key, or null.
std::shared_ptr<const NavMesh> NavMeshCache::Find(const std::string& key) const {
  std::lock_guard lock(_mutex);
  auto it = _entries.find(key);
  return it == _entries.end() ? nullptr : it->second.mesh;
}

// Drops the cache's reference; a mesh still held elsewhere lives on through its shared_ptr.
void NavMeshCache::Remove(const std::string& key) {
  std::lock_guard lock(_mutex);
  _entries.erase(key);
}

void NavMeshCache::Clear() {
  std::lock_guard lock(_mutex);
  _entries.clear();
}

size_t NavMeshCache::Size() const {
  std::lock_guard lock(_mutex);
  return _entries.size();
}

}  // namespace engine
