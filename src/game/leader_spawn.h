/*
 * Holds the leader templates, indexed by biome, and spawns from them. Map calls HasTemplateFor
 * before its spawn loop, so a gap is reported once.
 */
#pragma once
#include <vector>

#include "engine/data/field_traits.h"
#include "foundation/qv_singleton.h"

class DinoLeader;

class LeaderSpawn : public QVSingleton<LeaderSpawn> {
 public:
  std::vector<engine::TemplateRef<DinoLeader>> _prefabToSpawn;  // by biome

  DinoLeader* SpawnLeaderIA(const engine::Vec3& pos, const engine::Color& c);
  bool HasTemplateFor(int biome) const {
    return biome >= 0 && biome < static_cast<int>(_prefabToSpawn.size()) && _prefabToSpawn[static_cast<size_t>(biome)];
  }
};
