/*
 * Runs a neutral creature that shows its value on an off-screen marker until a herd with at least
 * that count takes it in. Contacts lead to JoinTeam directly while it is neutral, and through
 * Fight once it has a leader. Joining hides the label canvas, DropTarget removes the marker's
 * target, and from then on Update faces and flocks like a follower.
 */
#include "herd/dragon.h"

#include <string>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "game/game.h"
#include "herd/dino_leader.h"
#include "herd/dino_lookup.h"
#include "ui/off_screen_indicator.h"

void Dragon::DragonValue(int v) {
  _dragonValue = v;
  if (engine::Text* t = valueText.Get()) t->text = std::to_string(v);
}

void Dragon::Start() {
  DinoFollower::Start();
  _target = Owner().GetComponentInChildren<Target>(true);
  if (engine::Canvas* c = Owner().GetComponentInChildren<engine::Canvas>(true)) _canvas = &c->Owner();
  if (!_canvas) engine::log::Error("Dragon '" + Owner().Name() + "': no label canvas among its children");
  Game* g = game();
  if (g && g->state() == States::Playing)
    if (engine::Animator* a = _anim.Get()) a->SetBool("isWalking", true);
  if (engine::Text* t = valueText.Get()) t->text = std::to_string(_dragonValue);
}

void Dragon::OnStateChange(States state) {
  DinoFollower::OnStateChange(state);
  if (state == States::Playing)
    if (engine::Animator* a = _anim.Get()) a->SetBool("isWalking", true);
}

void Dragon::Update() {
  if (!HasLeader()) {
    if (Target* t = _target.Get())
      if (Indicator* marker = t->indicator.Get()) marker->SetText(static_cast<float>(_dragonValue));
    return;
  }
  FaceAndFlock();
}

void Dragon::DropTarget() {
  // Once in a herd the dragon is no longer a marked threat, for good.
  if (Target* t = _target.Get()) {
    // The marker's own child goes with it; a target on the dragon itself goes alone.
    if (&t->Owner() == &Owner())
      GetWorld().Destroy(t);
    else
      GetWorld().Destroy(&t->Owner());
  }
  // Makes later calls do nothing, which matters because Fight calls this again at each change of
  // herd.
  _target.Reset();
}

void Dragon::JoinTeam(DinoLeader* newLeader) {
  if (!newLeader) return;
  if (engine::SceneObject* c = _canvas.Get()) c->SetActive(false);
  // The dragon's value goes in as the herd's gain, on top of what Value() brings.
  JoinSteps(newLeader, _dragonValue, true);
}

void Dragon::OnContact(engine::Collider& other) {
  Dino* d = DinoLookup::Of(GetWorld()).DinoInParents(other.Owner());
  if (!d) return;
  DinoLeader* mine = Leader();
  DinoLeader* theirs = d->Leader();
  if (mine) {
    // Herd-mates are ruled out by comparing leaders, and an equal count does not win the dragon
    // over.
    if (theirs && d->HasLeader() && mine != theirs && mine->CrowdCount() < theirs->CrowdCount()) Fight(theirs);
    return;
  }
  // Here a tie is enough: a dragon worth 50 joins a herd of exactly 50.
  if (d->HasLeader() && theirs && theirs->CrowdCount() >= _dragonValue) {
    DropTarget();
    JoinTeam(theirs);
  }
}

// Uses the same two thresholds as OnContact: a neutral dragon joins at its value or above, while
// one in a herd changes sides only for a strictly larger count. `dino` jumps only when the dragon
// actually joins.
void Dragon::Fight(Dino* dino) {
  if (!dino) return;
  DinoLeader* other = dino->Leader();
  if (!other) return;
  if (!HasLeader()) {
    if (other->CrowdCount() >= _dragonValue) {
      JoinTeam(other);
      dino->Jump();
      DropTarget();
    }
    return;
  }
  if (Leader()->CrowdCount() < other->CrowdCount()) {
    JoinTeam(other);
    dino->Jump();
    DropTarget();
  }
}
