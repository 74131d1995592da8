#pragma once
// The game scene from data/, loaded the way the program loads it, for the suites
// that check the committed maps and how the game plays on them.
#include <string>
#include <vector>

#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "engine/navigation/nav_mesh_system.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/world.h"
#include "game/game.h"
#include "game/map.h"
#include "herd/dino_follower.h"
#include "herd/dragon.h"
#include "register_components.h"

struct GameScene {
  engine::World world;
  engine::SceneObject* root = nullptr;
  std::string error;

  GameScene() {
    RegisterAllComponents();
    world.GetSystem<engine::Resources>().SetRoot(DINOHERD_SOURCE_DATA_DIR);
    world.SetPreferences(engine::OpenPreferencesInMemory());
    world.Rng().Seed(11);
    root = engine::LoadScene(world, "Scenes/Game", &error);
  }
  Game* GetGame() const { return Game::Instance(); }
  engine::NavMeshSystem& Nav() { return world.GetSystem<engine::NavMeshSystem>(); }

  // A copy of the map template at `path` in place of the current one, as the
  // game's rebuild makes it (the layout of its start step has not run).
  Map* Place(const std::string& path) {
    Game* game = GetGame();
    if (Map* old = game->map()) world.DestroyImmediate(&old->Owner());
    engine::TemplatePtr tpl = world.GetSystem<engine::Resources>().LoadTemplate(path, &error);
    if (!tpl) return nullptr;
    engine::SceneObject* copy = engine::Instantiate(world, tpl, {.parent = &game->Owner()}, &error);
    return copy ? copy->GetComponent<Map>() : nullptr;
  }
};

// Neutral dinosaurs placed on a map (the dragon and the leaders are other kinds).
inline std::vector<DinoFollower*> Followers(const engine::SceneObject& map) {
  std::vector<DinoFollower*> out;
  for (DinoFollower* f : map.GetComponentsInChildren<DinoFollower>(true))
    if (!dynamic_cast<Dragon*>(f)) out.push_back(f);
  return out;
}
