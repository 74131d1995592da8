#include "game/game.h"

#include "engine/core/log.h"
#include "engine/data/template.h"
#include "engine/scene/world.h"
#include "engine/ui/text.h"
#include "engine/ui/widget.h"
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
  // A level without a map or without a rival could never be won nor lost.
  if (v == States::Playing && _state == States::Home) {
    if (const std::string why = LevelError(); !why.empty()) return RefuseLevel(why);
  }
  _state = v;
  switch (v) {
    case States::Home:
      game_services::StartMusic(MUSIC_THEME);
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

std::string Game::LevelError() const {
  if (!_mapError.empty()) return _mapError;
  // A scene without map loading (a unit fixture) has nothing to check.
  if (!resourcesManager()) return {};
  const Map* m = _map.Get();
  if (!m) return "no map is loaded";
  if (m->HasStarted() && m->NbIA() <= 0 && !m->LayoutError().empty())
    return "the map of biome " + std::to_string(biome) + " has " + m->LayoutError() + " to beat";
  return {};
}

void Game::RefuseLevel(const std::string& why) {
  if (why != _refusal) engine::log::Error("Game: cannot start the level: " + why);
  _refusal = why;
  // Shown on the home screen, under its buttons, until a map that can be played is built.
  MenuHome* home = menuHome.Get();
  if (!home) return;
  engine::SceneObject* label = _refusalLabel.Get();
  if (!label) {
    label = GetWorld().CreateChild(home->Owner(), "LevelError");
    auto* w = label->AddComponent<engine::Widget>();
    w->anchorMin = {0.05f, 0.02f};
    w->anchorMax = {0.95f, 0.12f};
    w->size = {0.0f, 0.0f};
    label->AddComponent<engine::Text>()->color = {0.85f, 0.1f, 0.1f, 1.0f};
    _refusalLabel = label;
  }
  label->GetComponent<engine::Text>()->text = "Cannot start the level: " + why;
  label->SetActive(true);
}

void Game::HideAllMenus() {
  Hide(menuHome.Get());
  Hide(menuGame.Get());
  Hide(menuLose.Get());
  Hide(menuWin.Get());
}

void Game::Reset() {
  auto& world = GetWorld();
  _mapError.clear();
  _refusal.clear();
  if (auto* label = _refusalLabel.Get()) label->SetActive(false);
  // At once, so the old map's single instances are gone before the new ones register.
  if (Map* old = _map.Get()) world.DestroyImmediate(&old->Owner());
  _map.Reset();

  if (auto* rm = resourcesManager()) {
    engine::TemplateRef<Map> tpl = rm->GetMap(biome);
    if (!tpl) _mapError = "no map for biome " + std::to_string(biome) + ": " + rm->LastError();
    if (tpl) {
      engine::InstantiateOptions options;
      options.parent = &Owner();
      std::string error;
      if (Map* m = engine::Instantiate(world, tpl, options, &error)) {
        _map = m;
      } else {
        _mapError = "the map of biome " + std::to_string(biome) + " could not be built: " + error;
        engine::log::Error("Game: " + _mapError);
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
