#pragma once
// The game's root with the real menus under it, as the scene assembles them
// (a Game whose menus are the copy of UI/Menus named "UI"), without a map: the
// state machine runs, Reset finds nothing to build. Optionally inside a launch
// of the services layer, for the real interstitial latency.
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "game/game.h"
#include "register_components.h"
#include "ui/menus.h"

namespace ui_test {

constexpr float kFrame = 0.02f;

inline const char* kGameRoot = R"({
  "name": "Game",
  "components": [
    {"type": "Game", "menuHome": {"object": "UI/MenuHome"}, "menuGame": {"object": "UI/MenuGame"},
     "menuLose": {"object": "UI/MenuLose"}, "menuWin": {"object": "UI/MenuWin"}, "trash": {"object": "Trash"}}
  ],
  "children": [{"template": "UI/Menus", "name": "UI"}, {"name": "Trash"}]
})";

// Builds the root (`text`, kGameRoot by default) in `world`, whose resources
// must reach the game's data.
inline engine::SceneObject* BuildGameRoot(engine::World& world, const char* text = kGameRoot) {
  RegisterAllComponents();
  std::string error;
  engine::TemplatePtr tpl = engine::ParseTemplate(world, "Tests/GameRoot", "Tests/GameRoot.json", text, error);
  EXPECT_TRUE(tpl) << error;
  if (!tpl) return nullptr;
  engine::SceneObject* root = engine::Instantiate(world, tpl, {}, &error);
  EXPECT_TRUE(root) << error;
  return root;
}

// Frames and look-ups over a world that holds the game root.
class GameRoot {
 public:
  explicit GameRoot(engine::World& world, const char* text = kGameRoot) : _world(&world) {
    root = BuildGameRoot(world, text);
    game = root ? root->GetComponent<Game>() : nullptr;
    world.Step(kFrame);  // Game's start step: Playing, then Home
  }

  template <class M>
  M* Menu(const std::string& name) const {
    engine::SceneObject* o = root ? root->Find("UI/" + name) : nullptr;
    return o ? o->GetComponent<M>() : nullptr;
  }
  engine::SceneObject* Object(const std::string& path) const { return root ? root->Find(path) : nullptr; }
  bool Shown(const std::string& path) const {
    engine::SceneObject* o = Object(path);
    return o && o->ActiveInHierarchy();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) _world->Step(kFrame);
  }
  void Seconds(double s) { Frames(static_cast<int>(std::lround(s / kFrame))); }
  bool Until(const std::function<bool()>& done, double timeout = 10.0) {
    for (double t = 0; t < timeout; t += kFrame) {
      if (done()) return true;
      _world->Step(kFrame);
    }
    return done();
  }

  engine::SceneObject* root = nullptr;
  Game* game = nullptr;

 private:
  engine::World* _world;
};

// A world of its own reading the game's data, without the services layer: every
// interstitial "fails" and its action runs at once.
struct Standalone {
  Standalone() : world(MakeWorld()), scene(*world) {}
  static std::unique_ptr<engine::World> MakeWorld() {
    auto w = std::make_unique<engine::World>();
    w->GetSystem<engine::Resources>().SetRoot(DINOHERD_SOURCE_DATA_DIR);
    return w;
  }
  std::unique_ptr<engine::World> world;
  GameRoot scene;
};

}  // namespace ui_test
