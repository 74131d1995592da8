/*
 * Builds a coloured leader from the current biome's template and parents it to the current map.
 * Without a map or a template it logs an error and returns null, and a failed build also gives
 * null.
 */
#include "game/leader_spawn.h"

#include "engine/core/log.h"
#include "engine/data/template.h"
#include "game/game.h"
#include "game/map.h"
#include "herd/dino_leader.h"

DinoLeader* LeaderSpawn::SpawnLeaderIA(const engine::Vec3& pos, const engine::Color& c) {
  Game* g = game();
  Map* m = g ? g->map() : nullptr;
  if (!m) {
    engine::log::Error("LeaderSpawn: no map to spawn a leader on");
    return nullptr;
  }
  const int biome = g->biome;
  // Must precede the indexing below, which has no range check.
  if (!HasTemplateFor(biome)) {
    engine::log::Error("LeaderSpawn: no leader template for biome " + std::to_string(biome));
    return nullptr;
  }
  engine::InstantiateOptions options;
  options.position = pos;
  options.parent = &m->Owner();
  DinoLeader* leader = engine::Instantiate(GetWorld(), _prefabToSpawn[static_cast<size_t>(biome)], options);
  if (leader) leader->Color(c);
  return leader;
}
