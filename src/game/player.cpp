#include "game/player.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/data/template.h"
#include "engine/scene/world.h"
#include "game/game.h"
#include "game/map.h"
#include "game/services_calls.h"
#include "herd/dino_leader.h"
#include "powers/power_user.h"

void Player::Awake() {
  QVBehaviour::Awake();
  player(this);
  _character = Owner().GetComponentInChildren<Character>();
  if (auto* g = game()) {
    g->onStateChange.Subscribe(this, [this](States s) {
      if (s != States::Home) return;
      ReplaceBeatenCharacter();
      ResetPos();
    });
  }
}

void Player::SetCharacter(Character* c) { _character = c; }

void Player::ReplaceBeatenCharacter() {
  Character* old = _character.Get();
  DinoLeader* leader = old ? old->Leader() : nullptr;
  if (!defaultCharacter || (leader && !leader->IsDead())) return;
  auto& world = GetWorld();
  std::string name = "Character";
  if (old) {
    name = old->Owner().Name();
    world.DestroyImmediate(&old->Owner());
  }
  engine::InstantiateOptions options;
  options.parent = &Owner();
  options.position = GetTransform().Position();
  options.rotation = GetTransform().Rotation();
  std::string error;
  engine::SceneObject* copy = engine::Instantiate(world, defaultCharacter.tpl, options, &error);
  Character* fresh = copy ? copy->GetComponentInChildren<Character>() : nullptr;
  if (!fresh) {
    engine::log::Error("Player: the default character could not be spawned" + (error.empty() ? "" : ": " + error));
    _character.Reset();
    return;
  }
  copy->SetName(name);
  _character = fresh;
}

void Player::ResetPos() {
  Map* m = game() ? game()->map() : nullptr;
  auto& t = GetTransform();
  t.SetPosition(m ? m->GetSpawnPoint() : engine::Vec3(0.0f));
  t.SetRotation(engine::kIdentityQuat);
  if (auto* c = _character.Get()) c->ResetPos();
}

void Player::IsGiant(bool value) {
  // The sound plays on every write, even one that changes nothing.
  game_services::PlayEffect("Giant", 1, game_services::RandomPitch(GetWorld()));
  if (value == _isGiant) return;
  _isGiant = value;
  // The bonus turns the flag off and on at every level start. A character kept
  // from the last level may be grown already: growing it again would triple its
  // count once more each time, and keeping it grown once the flag is off would
  // make a bonus of two levels last for good. So only the character the flag
  // grew gives its growth back; a fresh one stays as it is.
  Character* c = _character.Get();
  PowerUser* pu = c ? c->Owner().GetComponent<PowerUser>() : nullptr;
  const bool grown = pu && _grownCharacter.Get() == c;
  if (!value) {
    if (grown) pu->Shrink(GIANT_GROWTH);
    _grownCharacter.Reset();
    return;
  }
  if (!pu || grown) return;
  pu->Growth(GIANT_GROWTH);
  _grownCharacter = c;
}

void Player::SetInvincible() {
  game_services::PlayEffect("Invincibility", 1, game_services::RandomPitch(GetWorld()));
  if (auto* c = _character.Get())
    if (auto* l = c->Leader()) l->SetInvincible(true);
  // Each call ends on its own timer, so a second call does not extend the first.
  InvokeCallback(4, [this] {
    if (auto* c = _character.Get())
      if (auto* l = c->Leader()) l->SetInvincible(false);
  });
}

void Character::Awake() {
  Movable::Awake();
  _leader = Owner().GetComponent<DinoLeader>();
  if (auto* l = _leader.Get()) l->OnLose.Subscribe(this, [this] { Lose(); });
}

void Character::ResetPos() {
  auto& t = GetTransform();
  t.SetLocalPosition(engine::Vec3(0.0f));
  t.SetLocalRotation(engine::kIdentityQuat);
  Owner().SetActive(true);
  if (auto* l = _leader.Get()) {
    l->ResetSpeed();
    l->ResetMembers();
  }
}

void Character::Lose() {
  if (auto* g = game()) g->state(States::Lose);
}

float Character::TargetYaw(float distanceX, float distanceY) {
  const float len = std::sqrt(distanceX * distanceX + distanceY * distanceY);
  const float nx = len > 0 ? distanceX / len : 0.0f;
  const float ny = len > 0 ? distanceY / len : 0.0f;
  // Signed angle from screen up (0, 1), counter-clockwise positive, in (-180, 180].
  float angle = std::atan2(-nx, ny) * 180.0f / static_cast<float>(M_PI);
  if (angle <= -180.0f) angle = 180.0f;
  return -angle;
}

void Character::GesturePanDistance(float distanceX, float distanceY) {
  Game* g = game();
  if (!g || g->state() != States::Playing) return;
  if (auto* l = _leader.Get()) l->RotateToward(TargetYaw(distanceX, distanceY));
}
