#include "game/map.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/data/template.h"
#include "engine/scene/world.h"
#include "game/data_manager.h"
#include "game/leader_spawn.h"
#include "game/level_tuning.h"
#include "game/player.h"
#include "game/game.h"
#include "game/way_points.h"
#include "herd/dino_leader.h"
#include "herd/dragon.h"
#include "progression/colors_data.h"

namespace {
float ReadBound(const engine::Ref<engine::SceneObject>& marker, bool x, const char* name) {
  if (engine::SceneObject* o = marker.Get()) {
    const engine::Vec3 p = o->GetTransform().Position();
    return x ? p.x : p.z;
  }
  engine::log::Error(std::string("Map: bound marker ") + name + " is not set");
  return 0;
}
}  // namespace

void Map::Awake() {
  QVBehaviour::Awake();
  _xMin = ReadBound(_xMinTrans, true, "_xMinTrans");
  _xMax = ReadBound(_xMaxTrans, true, "_xMaxTrans");
  _zMin = ReadBound(_zMinTrans, false, "_zMinTrans");
  _zMax = ReadBound(_zMaxTrans, false, "_zMaxTrans");
}

void Map::Start() { SpawnLeaders(); }

engine::Vec3 Map::GetSpawnPoint() const {
  if (auto* s = Owner().GetComponentInChildren<SpawnPoint>()) return s->Point();
  return engine::Vec3(0.0f);
}

bool Map::IsInBounds(const engine::Vec3& p) const {
  return _xMin <= p.x && p.x <= _xMax && _zMin <= p.z && p.z <= _zMax;
}

void Map::RemoveIA() {
  --_nbIA;
  if (_nbIA == 0)
    if (auto* g = game()) g->state(States::Win);
}

void Map::SpawnLeaders() {
  auto& world = GetWorld();
  WayPoints* wps = WayPoints::Instance();
  ColorsData* palette = ColorsData::Instance();
  const std::vector<WayPoint*> w = wps ? wps->RandomOrderWaypoints() : std::vector<WayPoint*>{};
  const std::vector<engine::Color> c = palette ? palette->RandomOrderColors() : std::vector<engine::Color>{};

  if (w.empty()) {
    engine::log::Error("Map: no waypoints, so no spawn point for the player");
  } else {
    w[0]->Owner().AddComponent<SpawnPoint>();
  }
  if (auto* p = player()) p->ResetPos();

  const int level = dataManager() ? dataManager()->GetLevel() : DataManager::DEFAULT_LEVEL;

  // The last waypoint and the last colour are never handed to a rival.
  const int limit = std::min({static_cast<int>(w.size()) - 1, static_cast<int>(c.size()) - 1, level + 1});
  LeaderSpawn* spawn = LeaderSpawn::Instance();
  const int biome = game() ? game()->biome : 0;
  // The first waypoint is the player's and the last is never handed out: a rival needs a third.
  // (A map without a waypoint set is a bare stage whose leaders are placed by hand.)
  if (wps && w.size() < 3)
    _layoutError = "only " + std::to_string(w.size()) + " waypoint" + (w.size() == 1 ? "" : "s") +
                   " (a rival needs 3: the player's start, its own and a spare), so no rival leaders";
  if (limit > 1 && !spawn) _layoutError = "no LeaderSpawn on the map, so no rival leaders";
  if (limit > 1 && spawn && !spawn->HasTemplateFor(biome)) {
    _layoutError = "no leader template for biome " + std::to_string(biome) + ", so no rival leaders";
    spawn = nullptr;
  }
  if (!_layoutError.empty()) engine::log::Error("Map: " + _layoutError);
  const LevelTuning* tuning = Owner().GetComponent<LevelTuning>();
  for (int i = 1; spawn && i < limit; ++i) {
    // Only a leader that exists can be beaten: counting a failed spawn would make the level unwinnable.
    DinoLeader* rival = spawn->SpawnLeaderIA(w[static_cast<size_t>(i)]->Point(), c[static_cast<size_t>(i)]);
    if (!rival) continue;
    ++_nbIA;
    // Its start step counts it from its own value: past the cap it starts bigger.
    if (tuning) rival->value = tuning->RivalValue(level, rival->value);
  }

  if (_dragons.empty()) {
    engine::log::Error("Map: no dragon templates");
    return;
  }
  const int k = world.Rng().Range(0, static_cast<int>(_dragons.size()));
  engine::InstantiateOptions options;
  options.position = _dragonSpawn ? _dragonSpawn->GetTransform().Position() : GetTransform().Position();
  options.rotation = engine::kIdentityQuat;
  options.parent = &Owner();
  if (!_dragonSpawn) engine::log::Error("Map: _dragonSpawn is not set; the dragon starts at the map origin");
  Dragon* d = engine::Instantiate(world, _dragons[static_cast<size_t>(k)], options);
  if (!d) {
    engine::log::Error("Map: the dragon could not be built");
    return;
  }
  const int value = (level + 1) * world.Rng().Range(15, 20);
  d->DragonValue(tuning ? tuning->DragonValue(level, value) : value);
  _dragon = d;
}
