#pragma once
// Dragon: a strong neutral creature, one per level. Joins a herd whose count reaches
// its value and brings that value; until then it beats weaker dinosaurs.
#include "herd/dino_follower.h"

namespace engine {
class Text;
}
class Target;

class Dragon : public DinoFollower {
 public:
  engine::Ref<engine::Text> valueText;  // editor data

  int DragonValue() const { return _dragonValue; }
  void DragonValue(int v);

  void JoinTeam(DinoLeader* newLeader) override;
  void Fight(Dino* dino) override;
  void OnContact(engine::Collider& other) override;

 protected:
  void Start() override;
  void Update() override;
  void OnStateChange(States state) override;

 private:
  void DropTarget();
  int32_t _dragonValue = 1;
  // The off-screen marker's target among the children, until the dragon joins a herd.
  engine::Ref<Target> _target;
};
