#pragma once
// Game: the scene-unique controller of the level flow. Writing state() performs the
// transition's side effects (menus, map rebuild, level reports, level advance, sounds)
// and then raises onStateChange.
#include <string>

#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/scene/scene_object.h"
#include "foundation/qv_singleton.h"
#include "game/states.h"

class MenuHome;
class MenuGame;
class MenuLose;
class MenuWin;
class Spawner;
class FeaturesUnlock;
class Map;

class Game : public QVSingleton<Game> {
 public:
  // The music clip ("Sounds/Musics") that plays from the first home screen on.
  static constexpr const char* MUSIC_THEME = "Theme";

  Game();

  States state() const { return _state; }
  void state(States v);

  engine::Event<States> onStateChange;

  // editor data
  engine::Ref<MenuHome> menuHome;
  engine::Ref<MenuGame> menuGame;
  engine::Ref<MenuLose> menuLose;
  engine::Ref<MenuWin> menuWin;
  engine::Ref<Spawner> spawner;
  engine::Ref<engine::SceneObject> trash;
  engine::Ref<FeaturesUnlock> _unlockLvl;
  engine::Ref<FeaturesUnlock> _unlockXp;
  int32_t biome = 0;
  std::string genreicMat;  // shared material name buildings take

  Map* map() const { return _map.Get(); }
  FeaturesUnlock* GetFeaturesUnlock() const { return _unlockLvl.Get(); }

  void Reset();
  // Why the level on the current map cannot be played to its end (no map, no
  // rival leader to beat); empty when it can, or before the map's layout ran.
  // While it is set, Home refuses Playing and shows the reason.
  std::string LevelError() const;
  void Win();
  void Lose();
  bool ABForceWaterCityDinos() const;

 protected:
  void Awake() override;
  void Start() override;

 private:
  void HideAllMenus();
  void RefuseLevel(const std::string& why);
  std::string _mapError;    // why the last Reset built no map
  std::string _refusal;     // the reason last shown, so it is logged once
  engine::Ref<engine::SceneObject> _refusalLabel;
  States _state = States::None;
  engine::Ref<Map> _map;
};
