/*
 * Describes the game's components to the engine's registry. Each chain begins with a component's
 * registered name and adds to that one entry: an order value for some, and the members exposed
 * under a text name. The strings repeat the member names, so renaming a member means updating both
 * the string and the data that uses it. Where a member is followed by two numbers, those are its
 * bounds, taken from the component's own constants.
 */
#include "game/register_game.h"

#include "engine/data/component_registry.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "foundation/register_foundation.h"
#include "game/clock.h"
#include "game/data_manager.h"
#include "game/game.h"
#include "game/leader_spawn.h"
#include "game/level_tuning.h"
#include "game/map.h"
#include "game/player.h"
#include "game/resources_manager.h"
#include "game/spawner.h"
#include "game/way_points.h"
#include "herd/dino_leader.h"
#include "herd/dragon.h"
#include "progression/features_unlock.h"
#include "ui/menus.h"

void RegisterGameComponents() {
  auto& r = engine::ComponentRegistry::Instance();
  r.Register<Game>("Game")
      .Order(ORDER_GAME)
      .Field("menuHome", &Game::menuHome)
      .Field("menuGame", &Game::menuGame)
      .Field("menuLose", &Game::menuLose)
      .Field("menuWin", &Game::menuWin)
      .Field("spawner", &Game::spawner)
      .Field("trash", &Game::trash)
      .Field("_unlockLvl", &Game::_unlockLvl)
      .Field("_unlockXp", &Game::_unlockXp)
      .Field("biome", &Game::biome)
      .Field("genreicMat", &Game::genreicMat);
  r.Register<DataManager>("DataManager").Order(ORDER_CORE_SERVICES);
  // Both counts may be 0, which leaves the map table empty; GetMap then logs an error and returns
  // an empty reference.
  r.Register<ResourcesManager>("ResourcesManager")
      .Order(ORDER_CORE_SERVICES)
      .Field("numberMaps", &ResourcesManager::numberMaps, 0, ResourcesManager::MAX_MAPS)
      .Field("numberMapsAB", &ResourcesManager::numberMapsAB, 0, ResourcesManager::MAX_MAPS);
  r.Register<Player>("Player").Order(ORDER_CORE_SERVICES).Field("defaultCharacter", &Player::defaultCharacter);
  r.Register<Character>("Character");
  r.Register<Map>("Map")
      .Field("_xMinTrans", &Map::_xMinTrans)
      .Field("_xMaxTrans", &Map::_xMaxTrans)
      .Field("_zMinTrans", &Map::_zMinTrans)
      .Field("_zMaxTrans", &Map::_zMaxTrans)
      .Field("_dragonSpawn", &Map::_dragonSpawn)
      .Field("_dragons", &Map::_dragons);
  r.Register<LevelTuning>("LevelTuning")
      .Field("fromLevel", &LevelTuning::fromLevel)
      .Field("rivalValueStep", &LevelTuning::rivalValueStep)
      .Field("dragonValueStep", &LevelTuning::dragonValueStep);
  // These three expose no fields: a marker's point is its node's position, and WayPoints collects
  // its markers from its children in Awake.
  r.Register<WayPoint>("WayPoint");
  r.Register<SpawnPoint>("SpawnPoint");
  r.Register<WayPoints>("WayPoints");
  r.Register<LeaderSpawn>("LeaderSpawn").Field("_prefabToSpawn", &LeaderSpawn::_prefabToSpawn);
  // A clock's period, multiplier and active state change only through its operations.
  r.Register<Clock>("Clock");
  r.Register<ClockFill>("ClockFill")
      .Field("_fillImg", &ClockFill::_fillImg)
      .Field("_text", &ClockFill::_text)
      .Field("_clock", &ClockFill::_clock)
      .Field("_reverse", &ClockFill::_reverse);
  // _objectsToSpawn and _chancesToSpawn are parallel lists, so entry i of one is the weight of
  // entry i of the other. A _limitToSpawn of 0 means no cap, and a _spawnRate of 0 or less starts
  // no timer.
  r.Register<Spawner>("Spawner")
      .Field("_objectsToSpawn", &Spawner::_objectsToSpawn)
      .Field("_chancesToSpawn", &Spawner::_chancesToSpawn)
      .Field("_limitToSpawn", &Spawner::_limitToSpawn, 0, Spawner::MAX_SPAWNED)
      .Field("_spawnAtStart", &Spawner::_spawnAtStart, 0, Spawner::MAX_SPAWNED)
      .Field("_spawnRadius", &Spawner::_spawnRadius)
      .Field("_spawnRadiusStart", &Spawner::_spawnRadiusStart)
      .Field("_spawnRate", &Spawner::_spawnRate);
}
