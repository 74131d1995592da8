#pragma once
// Player: the player's side of the herd game; Character is the steerable leader
// object beneath it.
#include "control/movable.h"
#include "engine/data/field_traits.h"
#include "foundation/qv_behaviour.h"
#include "game/states.h"

class Character;
class DinoLeader;

class Player : public QVBehaviour {
 public:
  // The character a beaten leader is replaced with on Home: a leader object serves
  // one level, and the character selection that would spawn a fresh copy may be
  // absent from the scene. Empty: the character is kept.
  engine::TemplateRef<engine::SceneObject> defaultCharacter;

  Character* GetCharacter() const { return _character.Get(); }
  void SetCharacter(Character* c);
  bool IsGiant() const { return _isGiant; }
  void IsGiant(bool value);
  void ResetPos();
  void SetInvincible();

 protected:
  void Awake() override;

 private:
  void ReplaceBeatenCharacter();
  static constexpr float GIANT_GROWTH = 3;
  engine::Ref<Character> _character;
  engine::Ref<Character> _grownCharacter;  // the character the giant flag grew
  bool _isGiant = false;
};

class Character : public Movable {
 public:
  DinoLeader* Leader() const { return _leader.Get(); }
  void GesturePanDistance(float distanceX, float distanceY) override;
  void ResetPos();
  // Target yaw in degrees for a drag (x right, y up on screen): up 0, right 90,
  // left -90, down -180; a zero drag gives 0.
  static float TargetYaw(float distanceX, float distanceY);

 protected:
  void Awake() override;

 private:
  void Lose();
  engine::Ref<DinoLeader> _leader;
};
