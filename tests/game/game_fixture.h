#pragma once
// A game scene as the game builds it, minus the parts these tests do not need:
// the Game on the root with its data and resources managers, the palette, a
// trash node, recording stand-ins for the four menus and, when asked, the
// player's avatar and a spawner. Maps, leaders and dragons come from the small
// templates under tests/data/game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/resources.h"
#include "engine/scene/world.h"
#include "game/data_manager.h"
#include "game/game.h"
#include "game/map.h"
#include "game/player.h"
#include "game/resources_manager.h"
#include "game/spawner.h"
#include "herd/dino_leader.h"
#include "herd/dragon.h"
#include "powers/power_user.h"
#include "progression/colors_data.h"
#include "register_components.h"
#include "ui/menus.h"

namespace game_test {

constexpr float kFrame = 1.0f / 60.0f;

inline std::string DataRoot() { return std::string(DINOHERD_TEST_DATA_DIR) + "/game"; }

// Records each Display / Hide with the stored level at that moment; the real
// menu's own hooks are left out so that only the state machine drives it.
template <class Base>
class ProbeMenu : public Base {
 public:
  std::vector<std::string>* log = nullptr;
  std::string label;

  void Display() override { Write("+"); }
  void Hide() override { Write("-"); }

 protected:
  void Awake() override { QVBehaviour::Awake(); }
  void Start() override {}
  void OnEnable() override {}
  void OnDisable() override {}
  void Update() override {}
  void LateUpdate() override {}

 private:
  void Write(const char* sign) {
    if (!log) return;
    const int level = QVBehaviour::dataManager() ? QVBehaviour::dataManager()->GetLevel() : 0;
    log->push_back(sign + label + "@" + std::to_string(level));
  }
};

struct Options {
  int numberMaps = 2;
  int numberMapsAB = 2;
  int biome = 0;
  int colors = 8;
  int level = 1;
  bool player = false;
  bool spawner = false;
  bool setRoot = true;  // false when the world's data root is set already
};

inline engine::Color PaletteColor(int i) { return engine::Color{0.1f * static_cast<float>(i), 0.5f, 0.25f, 1.0f}; }

class GameScene {
 public:
  GameScene(engine::World& w, const Options& o) : world(w) {
    RegisterAllComponents();
    if (o.setRoot) world.GetSystem<engine::Resources>().SetRoot(DataRoot());
    root = world.CreateObject("Game");
    root->SetActive(false);  // every field is set before the creation steps run
    game = root->AddComponent<Game>();
    game->biome = o.biome;
    data = world.CreateObject("DataManager", root)->AddComponent<DataManager>();
    resources = world.CreateObject("ResourcesManager", root)->AddComponent<ResourcesManager>();
    resources->numberMaps = o.numberMaps;
    resources->numberMapsAB = o.numberMapsAB;
    palette = world.CreateObject("Palette", root)->AddComponent<ColorsData>();
    for (int i = 0; i < o.colors; ++i) palette->colors.push_back(PaletteColor(i));
    trash = world.CreateObject("Trash", root);
    game->trash = trash;
    home = AddMenu<MenuHome>("Home");
    inGame = AddMenu<MenuGame>("Game");
    lose = AddMenu<MenuLose>("Lose");
    win = AddMenu<MenuWin>("Win");
    game->menuHome = home;
    game->menuGame = inGame;
    game->menuLose = lose;
    game->menuWin = win;
    if (o.player) {
      engine::SceneObject* p = world.CreateObject("Player", root);
      player = p->AddComponent<Player>();
      engine::SceneObject* c = world.CreateObject("Character", p);
      c->SetLayer(9);
      leader = c->AddComponent<DinoLeader>();
      powerUser = c->AddComponent<PowerUser>();
      character = c->AddComponent<Character>();
    }
    if (o.spawner) {
      spawner = world.CreateObject("Spawner", root)->AddComponent<Spawner>();
      spawner->_objectsToSpawn = {Neutral("Dinos/NeutralA")};
      spawner->_chancesToSpawn = {1};
      spawner->_spawnRate = 0;
      game->spawner = spawner;
    }
    root->SetActive(true);
    if (o.level != 1) data->SetInt(DataManager::LEVEL, o.level);
  }

  engine::TemplateRef<engine::SceneObject> Neutral(const std::string& path) {
    return {world.GetSystem<engine::Resources>().LoadTemplate(path)};
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(kFrame);
  }
  void Seconds(float s) { Frames(static_cast<int>(s / kFrame + 0.5f)); }

  template <class T>
  std::vector<T*> OnMap() const {
    std::vector<T*> out;
    if (Map* m = game->map())
      for (engine::SceneObject* c : m->Owner().Children())
        if (T* t = c->GetComponent<T>()) out.push_back(t);
    return out;
  }
  int MapsUnderRoot() const {
    int n = 0;
    for (engine::SceneObject* c : root->Children()) n += c->GetComponent<Map>() != nullptr && c->IsAlive();
    return n;
  }

  engine::World& world;
  engine::SceneObject* root = nullptr;
  Game* game = nullptr;
  DataManager* data = nullptr;
  ResourcesManager* resources = nullptr;
  ColorsData* palette = nullptr;
  engine::SceneObject* trash = nullptr;
  ProbeMenu<MenuHome>* home = nullptr;
  ProbeMenu<MenuGame>* inGame = nullptr;
  ProbeMenu<MenuLose>* lose = nullptr;
  ProbeMenu<MenuWin>* win = nullptr;
  Player* player = nullptr;
  Character* character = nullptr;
  DinoLeader* leader = nullptr;
  PowerUser* powerUser = nullptr;
  Spawner* spawner = nullptr;
  std::vector<std::string> menuLog;

 private:
  template <class M>
  ProbeMenu<M>* AddMenu(const std::string& label) {
    auto* m = world.CreateObject("Menu" + label, root)->AddComponent<ProbeMenu<M>>();
    m->log = &menuLog;
    m->label = label;
    return m;
  }
};

// A scene in a world of its own, without the services layer.
struct LocalGame {
  explicit LocalGame(const Options& o = {}) : scene(world, o) {}
  engine::World world;
  GameScene scene;
};

}  // namespace game_test
