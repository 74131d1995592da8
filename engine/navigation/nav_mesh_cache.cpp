#include "engine/navigation/nav_mesh_cache.h"

#include "engine/core/log.h"

namespace engine {

namespace {

uint64_t DigestOf(const NavMeshBuildInput& input, const NavMeshBuildSettings& settings) {
  const uint64_t a = input.Fingerprint();
  const uint64_t b = std::hash<std::string>{}(settings.ToJson().dump());
  return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
}

}  // namespace

NavMeshCache& NavMeshCache::Shared() {
  static NavMeshCache cache;
  return cache;
}

NavMeshBuildResult NavMeshCache::GetOrBuild(const std::string& key, const NavMeshBuildInput& input,
                                            const NavMeshBuildSettings& settings) {
  const uint64_t digest = DigestOf(input, settings);
  bool replacing = false;
  {
    std::lock_guard lock(_mutex);
    auto it = _entries.find(key);
    if (it != _entries.end()) {
      if (it->second.digest == digest) return NavMeshBuildResult{it->second.mesh, {}};
      replacing = true;
    }
  }
  // Built outside the lock: a build takes a while and other keys need not wait.
  NavMeshBuildResult built = BuildNavMesh(input, settings);
  if (!built) return built;
  if (replacing) log::Warning("NavMeshCache: '" + key + "' is built again: its input or settings changed");
  log::Info("NavMeshCache: built '" + key + "': " + std::to_string(built.mesh->TileCount()) + " tiles, " +
            std::to_string(built.mesh->PolygonCount()) + " polygons in " +
            std::to_string(static_cast<int>(built.mesh->BuildMilliseconds())) + " ms");
  std::lock_guard lock(_mutex);
  _entries[key] = Entry{digest, built.mesh};
  return built;
}

std::shared_ptr<const NavMesh> NavMeshCache::Find(const std::string& key) const {
  std::lock_guard lock(_mutex);
  auto it = _entries.find(key);
  return it == _entries.end() ? nullptr : it->second.mesh;
}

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
