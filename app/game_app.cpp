/*
 * Starts the game and steps it. Boot settles the data folder, then the process-wide defaults and
 * component types, and only then makes the world, gives it preferences and a seed, creates its
 * systems and loads the scene; that order lets each stage find what the earlier ones set. Step and
 * Quit pass through to the world and do nothing while there is none. Quit leaves the world in
 * place, so UnsavedProgress can still be asked afterwards.
 */
#include "game_app.h"

#include <filesystem>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "engine/input/gesture_dispatcher.h"
#include "engine/input/screen.h"
#include "engine/input/stick_input.h"
#include "engine/navigation/nav_mesh_system.h"
#include "engine/net/http_client.h"
#include "engine/outside/outside_services.h"
#include "engine/physics/physics_world.h"
#include "engine/prefs/preferences.h"
#include "engine/tween/tween_system.h"
#include "engine/ui/ui_system.h"
#include "game/game.h"
#include "register_components.h"
#include "services/qv_config.h"

namespace fs = std::filesystem;

namespace {

// Every system the game uses, made before the scene loads, in the order of their slots.
void CreateSystems(engine::World& world) {
  world.GetSystem<engine::GestureDispatcher>();
  world.GetSystem<engine::Screen>();
  world.GetSystem<engine::StickInput>();
  world.GetSystem<engine::HttpSystem>();
  world.GetSystem<engine::PhysicsWorld>();
  world.GetSystem<engine::Resources>();
  world.GetSystem<engine::OutsideServices>();
  world.GetSystem<engine::UiSystem>();
  world.GetSystem<engine::TweenSystem>();
  world.GetSystem<engine::NavMeshSystem>();
  world.GetSystem<engine::AudioSystem>();
}

}  // namespace

// A requested path is returned unchecked, so a mistyped one fails in Boot instead of silently
// falling back to other data. Otherwise the folder is found from the executable:
// /opt/game/bin/dinoherd looks in /opt/game/share/dinoherd/data.
std::string ResolveDataDir(const std::string& requested) {
  if (!requested.empty()) return requested;
  std::error_code ec;
  const fs::path exe = fs::canonical("/proc/self/exe", ec);
  if (!ec) {
    const fs::path installed = exe.parent_path().parent_path() / "share" / "dinoherd" / "data";
    if (fs::is_directory(installed, ec)) return installed.string();
  }
  return DINOHERD_DATA_DIR;
}

GameApp::GameApp(const Options& options) : _options(options) {}

GameApp::~GameApp() { Quit(); }

// When the data directory is unusable, _world stays null and GetWorld() must not be called; when
// the scene fails to load, the world and its systems already exist.
bool GameApp::Boot() {
  _dataDir = ResolveDataDir(_options.dataDir);
  std::error_code ec;
  if (!fs::is_directory(_dataDir, ec)) {
    const bool exists = fs::exists(_dataDir, ec);
    engine::log::Error("dinoherd: data directory '" + _dataDir + "' " +
                       (exists ? "is not a directory (--data names the folder that holds Scenes/, Maps/ ...)"
                               : "does not exist"));
    return false;
  }
  engine::Resources::SetDefaultRoot(_dataDir);
  QVConfig::SetDevelopmentBuild(_options.dev);
  RegisterAllComponents();

  _world = std::make_unique<engine::World>();
  if (_options.inMemoryPrefs)
    _world->SetPreferences(engine::OpenPreferencesInMemory());
  else
    _world->SetPreferences(engine::OpenPreferencesFile(
        _options.prefsPath.empty() ? engine::DefaultPreferencesPath() : _options.prefsPath));
  // The seed goes in before the systems and the scene are made, so numbers they draw from this
  // generator repeat as well. Testing the optional, not its value, lets a seed of 0 count.
  if (_options.seed) _world->Rng().Seed(*_options.seed);
  CreateSystems(*_world);

  std::string error;
  if (!engine::LoadScene(*_world, SCENE, &error)) {
    engine::log::Error("dinoherd: cannot load the scene '" + std::string(SCENE) + "' from '" + _dataDir + "': " + error);
    return false;
  }
  return true;
}

// A scene without a Game yields a message too, so an empty result also means that a Game was
// found.
std::string GameApp::LevelError() const {
  const Game* game = QVBehaviour::game();
  return game ? game->LevelError() : "the scene has no Game";
}

std::string GameApp::UnsavedProgress() const {
  if (!_world || _options.inMemoryPrefs) return {};
  const engine::Preferences& p = _world->GetPreferences();
  if (!p.CanSave()) return "the preferences file could not be written (see the log above)";
  if (p.FailedWrites() > 0) return std::to_string(p.FailedWrites()) + " write(s) to the preferences file were refused";
  return {};
}

void GameApp::Step(float realSeconds) {
  if (_world) _world->Step(realSeconds);
}

void GameApp::Quit() {
  if (_world) _world->Quit();
}
