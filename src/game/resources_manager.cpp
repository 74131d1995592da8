/*
 * Loads map templates on first use and keeps them in a table with one slot per map. Awake sizes
 * the table from the count that fits the player's test sample, so it has to run before GetMap.
 * GetMap wraps the biome onto a slot, fills the slot if it is empty, and records the reason for a
 * failure in _lastError.
 */
#include "game/resources_manager.h"

#include "engine/core/log.h"
#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "game/game.h"
#include "game/map.h"
#include "game/services_calls.h"

namespace {
// The Game is created first, but a bare fixture may have none: ask the services directly then.
bool InWaterCitySample() {
  if (auto* g = QVBehaviour::game()) return g->ABForceWaterCityDinos();
  return game_services::IsPlayerSample("force-water-city-dinos");
}
}  // namespace

void ResourcesManager::Awake() {
  AResourcesManager::Awake();
  const int count = InWaterCitySample() ? numberMapsAB : numberMaps;
  if (count <= 0) engine::log::Error("ResourcesManager: no map templates configured (count " + std::to_string(count) + ")");
  _maps.assign(static_cast<size_t>(count > 0 ? count : 0), {});
  resourcesManager(this);
}

engine::TemplateRef<Map> ResourcesManager::GetMap(int biome) {
  _lastError.clear();
  if (_maps.empty()) {
    _lastError = "the map table is empty (numberMaps 0)";
    engine::log::Error("ResourcesManager: no map template for biome " + std::to_string(biome) + ": " + _lastError);
    return {};
  }
  const int n = static_cast<int>(_maps.size());
  // A negative biome must still pick a slot, not index before the table.
  const int index = ((biome % n) + n) % n;
  // With 2 slots, biome 5 gives 1 and biome -1 gives (-1 + 2) % 2 = 1. The slot is held by
  // reference, so filling it below also fills the cache.
  auto& slot = _maps[static_cast<size_t>(index)];
  if (!slot) {
    const std::string path = (InWaterCitySample() ? PATH_MAP_AB : PATH_MAP) + "Map" + std::to_string(index);
    std::string error;
    engine::TemplatePtr tpl =
        GetWorld().GetSystem<engine::Resources>().LoadTemplate(path, &error, /*warnIfMissing=*/false);
    // A template without a Map on its root leaves the slot empty, so the next call for this biome
    // tries the load again.
    if (tpl && tpl->RootHas(typeid(Map))) slot = {tpl};
    if (!slot) {
      _lastError = !error.empty() ? error : tpl ? "'" + path + "' has no Map on its root" : "no map template '" + path + "'";
      engine::log::Error("ResourcesManager: no map template with a Map at '" + path + "'");
    } else {
      DebugLog("[" + path + "] : map load !");
    }
  }
  return slot;
}
