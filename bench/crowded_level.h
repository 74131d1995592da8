#pragma once
// A crowded level for the benchmarks: the real game scene, booted headless as
// the executable does, in Playing on the city map at level 7 (the player and
// seven rivals), topped up to N dinosaurs: N/2 members shared by the eight herds
// (placed around their leaders) and N/2 neutral roamers (or, for Crowd::OneHerd,
// every added dinosaur in one rival's herd). Every leader counts the same
// (invincible) and no roamer can be won, so no fight ends a herd and the level
// keeps its shape while herds walk, members flock and chase, and roamers roam.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "autoplay.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/data/template.h"
#include "engine/navigation/nav_mesh_system.h"
#include "engine/scene/world.h"
#include "game/data_manager.h"
#include "game/game.h"
#include "game/map.h"
#include "game/player.h"
#include "game/spawner.h"
#include "game_app.h"
#include "herd/dino_follower.h"
#include "herd/dino_leader.h"
#include "herd/dragon.h"
#include "options.h"

namespace crowded_level {

constexpr float FRAME = 1.0f / 60.0f;
constexpr long MENU_FRAMES = 60L * 60;  // a level must start within a minute of menus
constexpr int WARMUP_FRAMES = 600;      // 10 s of game time
constexpr int MEASURED_FRAMES = 300;
constexpr int CROWDED_LEVEL = 7;        // seven rivals beside the player
// A roamer worth more than any crowd count (invincible leaders count 10000).
constexpr int32_t UNJOINABLE = 1000000;

enum class Crowd { EightHerds, OneHerd };

inline std::unique_ptr<GameApp> BootHeadless(uint64_t seed, std::string& error) {
  engine::log::SetStderrLevel(engine::LogLevel::Error);
  Options o;
  o.headless = true;
  o.inMemoryPrefs = true;
  o.seed = seed;
  auto app = std::make_unique<GameApp>(o);
  if (!app->Boot()) {
    error = "the game scene did not boot (see the log)";
    return nullptr;
  }
  return app;
}

// Taps through the menus like a player until a level is under way.
inline bool StartLevel(GameApp& app, Autoplayer& bot) {
  for (long i = 0; i < MENU_FRAMES && !bot.InLevel(); ++i) {
    bot.BeforeFrame();
    app.Step(FRAME);
    bot.AfterFrame();
  }
  return bot.InLevel();
}

// Raises the stored level and rebuilds the map, as the return to the home menu does.
inline bool RaiseLevel(int level) {
  Game* game = QVBehaviour::game();
  DataManager* data = QVBehaviour::dataManager();
  if (!game || !data) return false;
  while (data->GetLevel() < level) data->NextLevel();
  game->state(States::Home);
  return data->GetLevel() == level;
}

inline int CountDinos(engine::World& world) {
  int n = 0;
  for (engine::SceneObject* root : world.Roots()) n += static_cast<int>(root->GetComponentsInChildren<Dino>().size());
  return n;
}

template <class T>
inline std::vector<T*> AllOf(engine::World& world) {
  std::vector<T*> out;
  for (engine::SceneObject* root : world.Roots())
    for (T* c : root->GetComponentsInChildren<T>()) out.push_back(c);
  return out;
}

// Instantiates one spawner template at a walkable point inside the bounds near
// `around` (within `radius`), or anywhere inside the bounds with a negative radius.
inline DinoFollower* PlaceFollower(engine::World& world, engine::Random& rng, size_t templateIndex, engine::Vec3 around,
                            float radius) {
  Map* map = QVBehaviour::game()->map();
  Spawner* spawner = QVBehaviour::game()->spawner.Get();
  auto* nav = world.FindSystem<engine::NavMeshSystem>();
  for (int tries = 0; tries < 20; ++tries) {
    engine::Vec3 p(rng.Range(map->XMin(), map->XMax()), 0.0f, rng.Range(map->ZMin(), map->ZMax()));
    if (radius >= 0) {
      const engine::Vec2 u = rng.InsideUnitCircle() * radius;
      p = around + engine::Vec3(u.x, 0.0f, u.y);
    }
    if (nav && nav->GetNavMesh()) {
      const auto hit = nav->SamplePosition(p, 3.0f);
      if (!hit || !map->IsInBounds(hit->position)) continue;
      p = hit->position;
    }
    const auto& tpl = spawner->_objectsToSpawn[templateIndex % spawner->_objectsToSpawn.size()];
    engine::InstantiateOptions io;
    io.position = p;
    io.parent = &map->Owner();
    engine::SceneObject* o = engine::Instantiate(world, tpl.tpl, io);
    return o ? o->GetComponentInChildren<DinoFollower>() : nullptr;
  }
  return nullptr;
}

// Tops the level up to `target` dinosaurs as `crowd` says; returns an error or "".
inline std::string Populate(engine::World& world, int target, Crowd crowd) {
  Game* game = QVBehaviour::game();
  Map* map = game ? game->map() : nullptr;
  Spawner* spawner = game ? game->spawner.Get() : nullptr;
  if (!map || !spawner || spawner->_objectsToSpawn.empty()) return "no map or no spawner templates";
  // No new neutrals: the level under measure keeps its size.
  spawner->_limitToSpawn = spawner->Count();

  const Player* player = QVBehaviour::player();
  DinoLeader* mine = player && player->GetCharacter() ? player->GetCharacter()->Leader() : nullptr;
  std::vector<DinoLeader*> herds;
  if (mine) herds.push_back(mine);
  for (DinoLeader* l : AllOf<DinoLeader>(world))
    if (!l->IsDead() && l != mine) herds.push_back(l);
  if (herds.size() < 2) return "no rival leaders on the map";
  // Ties never end a fight: every leader keeps its herd.
  for (DinoLeader* l : herds) l->SetInvincible(true);
  if (crowd == Crowd::OneHerd) herds.erase(herds.begin(), herds.end() - 1);

  engine::Random rng(20261223);
  const int have = CountDinos(world);
  const int toAdd = std::max(0, target - have);
  const int members = crowd == Crowd::OneHerd ? toAdd : target / 2;
  std::vector<engine::Ref<DinoFollower>> joining;
  for (int i = 0; i < members; ++i) {
    DinoLeader* l = herds[static_cast<size_t>(i) % herds.size()];
    const float herdSize = static_cast<float>(members) / static_cast<float>(herds.size());
    const float radius = 6.0f + 1.2f * std::sqrt(herdSize);  // about how far a herd spreads
    if (DinoFollower* f = PlaceFollower(world, rng, static_cast<size_t>(i), l->GetTransform().Position(), radius))
      joining.emplace_back(f);
  }
  for (int i = CountDinos(world); i < target; ++i) PlaceFollower(world, rng, static_cast<size_t>(i), {}, -1);
  if (const int placed = CountDinos(world); placed < target)
    return "only " + std::to_string(placed) + " of " + std::to_string(target) + " dinosaurs could be placed";
  world.Step(FRAME);  // their Start steps
  for (size_t i = 0; i < joining.size(); ++i)
    if (DinoFollower* f = joining[i].Get(); f && !f->HasLeader()) f->JoinTeam(herds[i % herds.size()]);
  // Every neutral left, the map's own included, roams for good.
  for (DinoFollower* f : AllOf<DinoFollower>(world))
    if (!f->HasLeader() && !dynamic_cast<Dragon*>(f)) f->value = UNJOINABLE;
  return "";
}

}  // namespace crowded_level
