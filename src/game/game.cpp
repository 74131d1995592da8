#include "game/game.h"

#include "engine/core/log.h"
#include "engine/data/template.h"
#include "engine/scene/world.h"
#include "game/data_manager.h"
#include "game/map.h"
#include "game/resources_manager.h"
#include "game/services_calls.h"
#include "progression/features_unlock.h"
#include "ui/menus.h"

namespace {
void Show(AMenu* m) {
  if (m) m->Display();
}
void Hide(AMenu* m) {
  if (m) m->Hide();
}
int CurrentLevel() {
  if (auto* d = QVBehaviour::dataManager()) return d->GetLevel();
  return DataManager::DEFAULT_LEVEL;
}
}  // namespace

Game::Game() = default;

void Game::Awake() {
  QVSingleton<Game>::Awake();
  if (IsDuplicate()) return;
  game(this);
  // Only the level progression runs: the second one goes before its own creation step.
  if (FeaturesUnlock* xp = _unlockXp.Get()) GetWorld().DestroyImmediate(xp);
}

void Game::Start() {
  if (IsDuplicate()) return;  // a second Game must not drive the flow before it is gone
  // The launch passes through Playing so that one level start is reported before
  // the first real level, then builds the first map.
  state(States::Playing);
  state(States::Home);
}

void Game::state(States v) {
  if (v == _state) return;
  _state = v;
  switch (v) {
    case States::Home:
      HideAllMenus();
      Show(menuHome.Get());
      Reset();
      if (MenuHome* home = menuHome.Get())
        if (AMenu* bonus = home->bonusMenu.Get()) bonus->Display();
      break;
    case States::Playing:
      game_services::OnGameStarted(CurrentLevel());
      HideAllMenus();
      Show(menuGame.Get());
      break;
    case States::Lose:
      game_services::OnGameFinished(false);
      HideAllMenus();
      Show(menuLose.Get());
      game_services::PlayEffect("Lose", 1);
      break;
    case States::Win:
      game_services::OnGameFinished(true);
      if (auto* d = dataManager()) d->NextLevel();
      HideAllMenus();
      Show(menuWin.Get());
      game_services::PlayEffect("Win", 1);
      break;
    case States::None:
      break;
  }
  onStateChange.Invoke(v);
}

void Game::HideAllMenus() {
  Hide(menuHome.Get());
  Hide(menuGame.Get());
  Hide(menuLose.Get());
  Hide(menuWin.Get());
}

void Game::Reset() {
  auto& world = GetWorld();
  // At once, so the old map's single instances are gone before the new ones register.
  if (Map* old = _map.Get()) world.DestroyImmediate(&old->Owner());
  _map.Reset();

  if (auto* rm = resourcesManager()) {
    engine::TemplateRef<Map> tpl = rm->GetMap(biome);
    if (tpl) {
      engine::InstantiateOptions options;
      options.parent = &Owner();
      std::string error;
      if (Map* m = engine::Instantiate(world, tpl, options, &error)) {
        _map = m;
      } else {
        engine::log::Error("Game: the map of biome " + std::to_string(biome) + " could not be built: " + error);
      }
    }
  } else {
    engine::log::Error("Game: no ResourcesManager to load the map from");
  }

  if (auto* t = trash.Get()) {
    const auto children = t->Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) world.Destroy(*it);
  }
}

void Game::Win() {
  if (_state == States::Playing) state(States::Win);
}

void Game::Lose() {
  if (_state == States::Playing) state(States::Lose);
}

bool Game::ABForceWaterCityDinos() const { return game_services::IsPlayerSample("force-water-city-dinos"); }
