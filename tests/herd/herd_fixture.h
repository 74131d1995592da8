#pragma once
// A small game scene for the herd tests: a Game in Playing, the physics
// arrangement, the effects service, a spawner of plain followers, a map with no
// rivals, and the player's leader under a Player. Dinosaurs are built in code
// with one kinematic trigger capsule each (the player's leader: a dynamic solid
// one), as the templates have them, and meet through real physics steps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <functional>

#include "engine/animation/animator.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "foundation/temporary_instantiate.h"
#include "game/game.h"
#include "game/map.h"
#include "game/player.h"
#include "game/resources_manager.h"
#include "game/spawner.h"
#include "herd/dino_follower.h"
#include "herd/dino_leader.h"
#include "herd/dragon.h"
#include "herd/enemy_ia.h"
#include "herd/herd_physics.h"
#include "register_components.h"
#include "ui/off_screen_indicator.h"

namespace herd_test {

inline constexpr float kStep = 0.02f;

// A data root with a bare map (no rivals, bounds around the origin) and a plain follower.
inline std::filesystem::path DataRoot() {
  static const std::filesystem::path root = [] {
    auto dir = std::filesystem::temp_directory_path() / ("dinoherd_herd_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Maps");
    std::filesystem::create_directories(dir / "Dinos");
    std::ofstream(dir / "Maps" / "Map0.json") << R"({
      "components": [{"type": "Map", "_xMinTrans": {"object": "XMin"}, "_xMaxTrans": {"object": "XMax"},
                      "_zMinTrans": {"object": "ZMin"}, "_zMaxTrans": {"object": "ZMax"}}],
      "children": [{"name": "XMin", "position": [-1000, 0, 0]}, {"name": "XMax", "position": [1000, 0, 0]},
                   {"name": "ZMin", "position": [0, 0, -1000]}, {"name": "ZMax", "position": [0, 0, 1000]}]})";
    std::ofstream(dir / "Maps" / "Map1.json") << R"({"template": "Maps/Map0"})";
    std::ofstream(dir / "Dinos" / "Plain.json") << R"({
      "layer": 10,
      "components": [
        {"type": "Rigidbody", "isKinematic": true, "useGravity": false, "constraints": 116},
        {"type": "CapsuleCollider", "isTrigger": true, "radius": 0.5, "height": 2, "center": [0, 1, 0]},
        {"type": "Animator"},
        {"type": "DinoFollower", "value": 1}],
      "children": [{"name": "Body", "components": [{"type": "MeshRenderer", "mesh": 2}]}]})";
    return dir;
  }();
  return root;
}

struct HerdScene {
  engine::World world;
  engine::SceneObject* root = nullptr;
  Game* game = nullptr;
  Spawner* spawner = nullptr;
  Player* player = nullptr;
  DinoLeader* hero = nullptr;  // the player's leader

  explicit HerdScene(bool withPlayer = true) {
    RegisterAllComponents();
    world.GetSystem<engine::Resources>().SetRoot(DataRoot());
    world.GetSystem<engine::PhysicsWorld>().SetGravity(engine::Vec3(0.0f));
    root = world.CreateObject("Game");
    game = root->AddComponent<Game>();
    root->AddComponent<HerdPhysics>();
    world.CreateObject("Effects", root)->AddComponent<TemporaryInstantiate>();
    world.CreateObject("ResourcesManager", root)->AddComponent<ResourcesManager>();
    spawner = world.CreateObject("Spawner", root)->AddComponent<Spawner>();
    spawner->_objectsToSpawn = {engine::TemplateRef<engine::SceneObject>{
        world.GetSystem<engine::Resources>().LoadTemplate("Dinos/Plain")}};
    spawner->_chancesToSpawn = {1};
    spawner->_spawnRadius = 0;
    spawner->_spawnAtStart = 0;
    spawner->_spawnRate = 1e6f;  // only the leaders' requests spawn
    spawner->_limitToSpawn = 0;
    game->spawner = spawner;
    if (withPlayer) {
      engine::SceneObject* p = world.CreateObject("Player", root);
      player = p->AddComponent<Player>();
      auto c = world.CreateDetached("Character");
      hero = AddLeader(world, *c, 1, /*player=*/true);
      Character* character = c->AddComponent<Character>();
      world.Attach(std::move(c), p);
      player->SetCharacter(character);
    }
    world.Step(kStep);  // Game's start: Playing, then Home (which builds the map)
    game->state(States::Playing);
    // The player's leader runs forward while Playing: keep it out of the way.
    if (player) player->GetTransform().SetPosition({-500, 0, 0});
  }

  ~HerdScene() { QVSingleton<Game>::ResetInstance(); }

  Map* map() const { return game->map(); }

  // Components go onto a detached tree so that every creation step sees all of them.
  static void AddBody(engine::World& w, engine::SceneObject& o, int layer, bool solid) {
    o.SetLayer(layer);
    auto* rb = o.AddComponent<engine::Rigidbody>();
    rb->useGravity = false;
    rb->isKinematic = !solid;
    rb->constraints = engine::Rigidbody::FreezePositionY | engine::Rigidbody::FreezeRotationX |
                      engine::Rigidbody::FreezeRotationZ;
    auto* cap = o.AddComponent<engine::CapsuleCollider>();
    cap->center = {0, 1, 0};
    cap->isTrigger = !solid;
    o.AddComponent<engine::Animator>();
    w.CreateChild(o, "Body")->AddComponent<engine::MeshRenderer>();
  }

  static DinoLeader* AddLeader(engine::World& w, engine::SceneObject& o, int value, bool player) {
    AddBody(w, o, HerdPhysics::LAYER_LEADERS, player);
    engine::SceneObject* label = w.CreateChild(o, "Label");
    label->AddComponent<engine::Canvas>();
    w.CreateChild(*label, "Count")->AddComponent<engine::Text>();
    auto* l = o.AddComponent<DinoLeader>();
    l->value = value;
    l->_body = o.Find("Body");
    l->_lookAtOffsets = {{0, 0, -2}, {2, 0, -2}, {-2, 0, -2}, {3, 0, -4}, {-3, 0, -4}, {0, 0, -6}};
    return l;
  }

  // A computer leader whose crowd count is `count` (its own value carries it).
  DinoLeader* Leader(int count, engine::Vec3 pos, const std::string& name = "Rival") {
    auto o = world.CreateDetached(name);
    o->GetTransform().SetPosition(pos);
    DinoLeader* l = AddLeader(world, *o, count, false);
    world.Attach(std::move(o), map() ? &map()->Owner() : root);
    world.Step(kStep);  // its start resets the members: let it run before any joins
    return l;
  }

  // A follower; `roaming` adds the navigation agent and the roaming control (enabled,
  // as a neutral has them), `agent` only an agent.
  template <class T = DinoFollower>
  T* Follower(int value, engine::Vec3 pos, const std::string& name = "Follower", bool agent = false,
              bool roaming = false, std::function<void(engine::SceneObject&)> extra = nullptr) {
    auto o = world.CreateDetached(name);
    o->GetTransform().SetPosition(pos);
    AddBody(world, *o, HerdPhysics::LAYER_FOLLOWERS, false);
    if (agent || roaming) o->AddComponent<engine::NavMeshAgent>()->acceleration = 40;  // as the templates
    if (roaming) o->AddComponent<EnemyIA>();
    if (extra) extra(*o);
    T* f = o->AddComponent<T>();
    f->value = value;
    f->_body = o->Find("Body");
    world.Attach(std::move(o), root);
    return f;
  }

  Dragon* MakeDragon(int dragonValue, engine::Vec3 pos) {
    engine::Text* text = nullptr;
    Dragon* d = Follower<Dragon>(1, pos, "Dragon", false, false, [&](engine::SceneObject& o) {
      engine::SceneObject* label = o.GetWorld().CreateChild(o, "Label");
      label->AddComponent<engine::Canvas>();
      text = o.GetWorld().CreateChild(*label, "Value")->AddComponent<engine::Text>();
      o.GetWorld().CreateChild(o, "Target")->AddComponent<Target>();
    });
    d->valueText = text;
    d->DragonValue(dragonValue);
    return d;
  }

  // A member for `leader`, standing at its follow point.
  DinoFollower* Member(DinoLeader* leader, int value = 1) {
    DinoFollower* f = Follower(value, leader->GetTransform().Position() + engine::Vec3(0, 0, -50));
    f->JoinTeam(leader);
    f->GetTransform().SetPosition(f->FollowPoint());
    return f;
  }

  // Puts `mover` just beside `still` (their capsules overlap) and runs two physics steps.
  void Touch(engine::Component* mover, engine::Component* still) {
    mover->GetTransform().SetPosition(still->GetTransform().Position() + engine::Vec3(0.6f, 0, 0));
    Steps(2);
  }

  void Steps(int n, float dt = kStep) {
    for (int i = 0; i < n; ++i) world.Step(dt);
  }
  void Seconds(float s, float dt = kStep) { Steps(static_cast<int>(s / dt + 0.5f), dt); }
};

}  // namespace herd_test
