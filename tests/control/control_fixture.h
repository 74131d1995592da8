#pragma once
// Small scenes for the control tests: a Game root (which the touch routes and the
// camera listen to), optionally the player's leader, and a probe movable that
// records every steering call it gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/movable.h"
#include "engine/core/math.h"
#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "engine/input/gesture_dispatcher.h"
#include "engine/input/pan_recognizer.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "game/game.h"
#include "game/player.h"
#include "herd/dino_leader.h"
#include "register_components.h"

namespace control_test {

constexpr float kFrame = 1.0f / 60.0f;

// One steering call as a movable received it.
struct Call {
  std::string hook;  // "down", "up", "delta", "deltaX", "deltaY", "distance"
  float x = 0, y = 0;
  bool withPan = false;
  bool operator==(const Call&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << c.hook << (c.withPan ? "(pan)" : "") << " " << c.x << "," << c.y;
}

class Probe : public Movable {
 public:
  std::vector<Call> calls;
  std::vector<Call> Of(const std::string& hook) const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.hook == hook) out.push_back(c);
    return out;
  }
  void GesturePanDelta(float x, float y) override { calls.push_back({"delta", x, y}); }
  void GesturePanDelta(float x, float y, engine::PanRecognizer&) override { calls.push_back({"delta", x, y, true}); }
  void GesturePanDeltaX(float x) override { calls.push_back({"deltaX", x, 0}); }
  void GesturePanDeltaX(float x, engine::PanRecognizer&) override { calls.push_back({"deltaX", x, 0, true}); }
  void GesturePanDeltaY(float y) override { calls.push_back({"deltaY", 0, y}); }
  void GesturePanDeltaY(float y, engine::PanRecognizer&) override { calls.push_back({"deltaY", 0, y, true}); }
  void GesturePanDown() override { calls.push_back({"down"}); }
  void GesturePanDown(engine::PanRecognizer&) override { calls.push_back({"down", 0, 0, true}); }
  void GesturePanUp() override { calls.push_back({"up"}); }
  void GesturePanUp(engine::PanRecognizer&) override { calls.push_back({"up", 0, 0, true}); }
  void GesturePanDistance(float x, float y) override { calls.push_back({"distance", x, y}); }
};

// A world whose root "Game" carries a started Game (in Home after its first frame).
struct GameScene {
  engine::World world;
  Game* game = nullptr;
  engine::SceneObject* root = nullptr;

  GameScene() {
    RegisterAllComponents();
    world.GetSystem<engine::Resources>().SetRoot(DINOHERD_SOURCE_DATA_DIR);
    root = world.CreateObject("Game");
    game = root->AddComponent<Game>();
    auto* trash = world.CreateObject("Trash", root);
    game->trash = trash;
    Step();
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Step(kFrame);
  }

  // A pointer event for the next frame's input phase.
  void Pointer(engine::PointerPhase phase, engine::Vec2 at, int64_t id = 1) {
    engine::PointerEvent e;
    e.id = id;
    e.phase = phase;
    e.position = at;
    world.GetSystem<engine::GestureDispatcher>().Queue(e);
  }
  void Drag(std::initializer_list<engine::Vec2> path) {
    bool first = true;
    for (engine::Vec2 p : path) {
      Pointer(first ? engine::PointerPhase::Down : engine::PointerPhase::Move, p);
      first = false;
      Step();
    }
  }

  engine::SceneObject* Load(const std::string& path, engine::SceneObject* parent) {
    std::string error;
    engine::TemplatePtr tpl = world.GetSystem<engine::Resources>().LoadTemplate(path, &error);
    EXPECT_TRUE(tpl) << error;
    if (!tpl) return nullptr;
    engine::InstantiateOptions options;
    options.parent = parent;
    engine::SceneObject* o = engine::Instantiate(world, tpl, options, &error);
    EXPECT_TRUE(o) << error;
    return o;
  }

  // "Player" under the root with its leader "Character" (Character + DinoLeader).
  Character* AddPlayer(engine::Vec3 at = engine::Vec3(0.0f)) {
    auto* p = world.CreateObject("Player", root);
    auto* c = world.CreateObject("Character", p);
    c->SetLayer(9);
    c->GetTransform().SetPosition(at);
    c->AddComponent<DinoLeader>();
    auto* character = c->AddComponent<Character>();
    p->AddComponent<Player>()->SetCharacter(character);
    return character;
  }
};

}  // namespace control_test
