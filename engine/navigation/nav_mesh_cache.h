#pragma once
// NavMeshCache: built meshes by a key the caller chooses (a map template's
// resource path), so every copy of a map shares one build.
//
//   NavMeshBuildResult r = NavMeshCache::Shared().GetOrBuild("Maps/Map0", input, settings);
//
// A key remembers a digest of the input and settings it was built from: the
// same key with other data (edited map data) builds again and replaces the
// entry, with a warning. A failed build stores nothing. Entries live until
// Remove or Clear; meshes in use stay alive through their shared_ptr anyway.
// Safe to call from several threads; two threads asking for a missing key at
// once may both build it.
//
// Given a baked file (nav_mesh_file.h), a missing or changed entry is loaded
// from it when the file was baked from the same digest; a stale or damaged
// file is reported (a warning) and the mesh is built as without one. A missing
// file is no fault: maps without one are built.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/navigation/nav_mesh_builder.h"

namespace engine {

class NavMeshCache {
 public:
  // The process-wide cache NavMeshSystem::BuildOrGetCached uses.
  static NavMeshCache& Shared();

  NavMeshBuildResult GetOrBuild(const std::string& key, const NavMeshBuildInput& input,
                                const NavMeshBuildSettings& settings, const std::filesystem::path& baked = {});
  // What an entry and a baked file remember of the data they were built from:
  // the same bytes on every run and machine.
  static uint64_t Digest(const NavMeshBuildInput& input, const NavMeshBuildSettings& settings);
  // The mesh under `key`, or null.
  std::shared_ptr<const NavMesh> Find(const std::string& key) const;
  void Remove(const std::string& key);
  void Clear();
  size_t Size() const;

 private:
  struct Entry {
    uint64_t digest = 0;
    std::shared_ptr<const NavMesh> mesh;
    bool fromBakedFile = false;
  };
  mutable std::mutex _mutex;
  std::unordered_map<std::string, Entry> _entries;
};

}  // namespace engine
