#pragma once
// Player: the player's side of the herd game; Character is the steerable leader
// object beneath it.
#include "control/movable.h"
#include "foundation/qv_behaviour.h"
#include "game/states.h"

class Character;
class DinoLeader;

class Player : public QVBehaviour {
 public:
  Character* GetCharacter() const { return _character.Get(); }
  void SetCharacter(Character* c);
  bool IsGiant() const { return _isGiant; }
  void IsGiant(bool value);
  void ResetPos();
  void SetInvincible();

 protected:
  void Awake() override;

 private:
  engine::Ref<Character> _character;
  bool _isGiant = false;
};

class Character : public Movable {
 public:
  DinoLeader* Leader() const { return _leader.Get(); }
  void GesturePanDistance(float distanceX, float distanceY) override;
  void ResetPos();

 protected:
  void Awake() override;

 private:
  void Lose();
  engine::Ref<DinoLeader> _leader;
};
