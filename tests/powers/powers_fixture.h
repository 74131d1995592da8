#pragma once
// A small playing scene for the power tests: a Game root already in Playing (no
// map), the camera service, the player's avatar, and helpers that build leaders
// with members. Leaders stand far apart so no physics contact happens by itself;
// the tests call contact handlers directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/cam.h"
#include "engine/animation/animator.h"
#include "engine/camera_rig/impulse_source.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/particle_system.h"
#include "engine/scene/world.h"
#include "engine/ui/text.h"
#include "game/game.h"
#include "game/player.h"
#include "herd/dino_follower.h"
#include "herd/dino_leader.h"
#include "powers/power_user.h"
#include "register_components.h"

namespace powers_test {

constexpr float kFrame = 1.0f / 60.0f;

struct Herd {
  engine::SceneObject* object = nullptr;
  DinoLeader* leader = nullptr;
  PowerUser* user = nullptr;
  engine::Animator* anim = nullptr;
  engine::Text* label = nullptr;
  engine::ImpulseSource* impulse = nullptr;
  engine::Collider* collider = nullptr;
  std::vector<DinoFollower*> members;
};

class PowersScene {
 public:
  PowersScene() {
    RegisterAllComponents();
    root = world.CreateObject("Game");
    root->SetActive(false);  // every field is set before the creation steps run
    game = root->AddComponent<Game>();
    game->trash = world.CreateObject("Trash", root);
    cam = world.CreateObject("Control", root)->AddComponent<Cam>();
    player = world.CreateObject("Player", root)->AddComponent<Player>();
    root->SetActive(true);
    Frames(1);  // the game's start step passes through Playing to Home
    game->state(States::Playing);
  }

  // A leader of `value` with members of the given values, at `x` on the ground.
  // The player's leader is the Character under the Player.
  Herd MakeHerd(bool playerLeader, int value, const std::vector<int>& memberValues, float x,
                Powers power = Powers::None) {
    Herd h;
    engine::SceneObject* parent = playerLeader ? &player->Owner() : root;
    h.object = world.CreateObject(playerLeader ? "Character" : "Leader" + std::to_string(++_made), parent);
    h.object->SetActive(false);
    h.object->SetLayer(9);
    h.object->GetTransform().SetPosition({x, 0, 0});
    engine::SceneObject* body = world.CreateObject("Body", h.object);
    body->GetTransform().SetLocalPosition({0, kBodyHeight, 0});
    h.label = world.CreateObject("Count", h.object)->AddComponent<engine::Text>();
    h.anim = h.object->AddComponent<engine::Animator>();
    h.impulse = h.object->AddComponent<engine::ImpulseSource>();
    auto* sphere = h.object->AddComponent<engine::SphereCollider>();
    sphere->isTrigger = true;
    h.collider = sphere;
    h.leader = h.object->AddComponent<DinoLeader>();
    h.leader->value = value;
    h.leader->_power = power;
    h.leader->_body = body;
    h.user = h.object->AddComponent<PowerUser>();
    if (playerLeader) player->SetCharacter(h.object->AddComponent<Character>());
    h.object->SetActive(true);
    Frames(1);  // the leader's start step resets its count to its own value
    for (size_t i = 0; i < memberValues.size(); ++i) {
      engine::SceneObject* m = world.CreateObject(h.object->Name() + "Member" + std::to_string(i), root);
      m->SetActive(false);
      m->SetLayer(10);
      m->GetTransform().SetPosition({x, 0, 20.0f + 5.0f * static_cast<float>(i)});
      engine::SceneObject* mbody = world.CreateObject("Body", m);
      mbody->GetTransform().SetLocalPosition({0, 0.1f * static_cast<float>(i), 0});
      auto* f = m->AddComponent<DinoFollower>();
      f->value = memberValues[i];
      f->_body = mbody;
      m->SetActive(true);
      h.leader->GainMember(f, 0);
      h.members.push_back(f);
    }
    return h;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(kFrame);
  }
  void Seconds(float s) { Frames(static_cast<int>(s / kFrame + 0.5f)); }

  static constexpr float kBodyHeight = 0.25f;

  engine::World world;
  engine::SceneObject* root = nullptr;
  Game* game = nullptr;
  Cam* cam = nullptr;
  Player* player = nullptr;

 private:
  int _made = 0;
};

inline float Height(const engine::SceneObject* body) { return body->GetTransform().LocalPosition().y; }

}  // namespace powers_test
