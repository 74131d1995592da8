#pragma once
// The game as a program: a world with its preferences, seed and data root, the
// registered component types, and the game scene loaded into it. The window
// and the headless runner both drive it one frame at a time.
#include <memory>
#include <string>

#include "engine/scene/world.h"
#include "options.h"

class GameApp {
 public:
  explicit GameApp(const Options& options);
  ~GameApp();

  // Loads the scene; false (with the reason logged) when the data is unusable.
  bool Boot();
  void Step(float realSeconds);
  // Why the level on the home screen cannot be played (Game::LevelError); empty when it can.
  std::string LevelError() const;
  // Why what this run wrote to the preferences file is not kept (a read-only
  // or full store, a refused write); empty when all of it is, or for --prefs memory.
  std::string UnsavedProgress() const;
  void Quit();

  engine::World& GetWorld() { return *_world; }
  const std::string& DataDir() const { return _dataDir; }

  static constexpr const char* SCENE = "Scenes/Game";

 private:
  Options _options;
  std::string _dataDir;
  std::unique_ptr<engine::World> _world;
};

// The resource root: --data, else data/ installed beside the executable, else the source tree's.
std::string ResolveDataDir(const std::string& requested);
