/*
 * Applies timed changes to a leader, its herd and the camera, and schedules the reverse of each
 * through InvokeCallback. UsePower picks a boost from the leader's Power; the boost acts at once
 * and its callback captures the amounts or use number needed to take back its own share. Scale and
 * body height move by tweens whose goals are stored, so later uses build on the goal. Camera
 * distance is kept in a ledger keyed by use number, which disabling or destroying the object can
 * settle early.
 */
#include "powers/power_user.h"

#include <cmath>
#include <string>
#include <vector>

#include "control/cam.h"
#include "engine/animation/animator.h"
#include "engine/camera_rig/impulse_source.h"
#include "engine/core/log.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/particle_system.h"
#include "engine/scene/world.h"
#include "engine/tween/tween_shortcuts.h"
#include "game/player.h"
#include "game/services_calls.h"
#include "herd/dino_follower.h"
#include "herd/dino_leader.h"

namespace {

// Members alive at this moment: a power touches the herd as it is when it starts
// and again as it is when it ends.
std::vector<DinoFollower*> Members(const DinoLeader& leader) {
  std::vector<DinoFollower*> out;
  for (const auto& f : leader.Followers())
    if (f) out.push_back(f.Get());
  return out;
}

// Changes the bonus relatively instead of setting it, so overlapping boosts add up: two of 5 give
// +10, and the first to end leaves +5.
void AddBonusSpeed(Dino& d, float value) { d.BonusSpeed(d.BonusSpeed() + value); }

}  // namespace

void PowerUser::Awake() {
  QVBehaviour::Awake();
  _leader = Owner().GetComponent<DinoLeader>();
  _anim = Owner().GetComponentInChildren<engine::Animator>(true);
  _impulseSource = Owner().GetComponentInChildren<engine::ImpulseSource>(true);
}

void PowerUser::Leader(DinoLeader* l) { _leader = l; }

void PowerUser::OnDisable() {
  // Deactivation drops this component's pending ends; the camera is shared and
  // outlives the leader, so hand back what it still holds.
  if (!Owner().ActiveInHierarchy()) ReleaseDezoom();
}

void PowerUser::OnDestroy() {
  ReleaseDezoom();
  QVBehaviour::OnDestroy();
}

void PowerUser::UsePower() {
  DinoLeader* leader = Leader();
  if (!leader) return;
  switch (leader->Power()) {
    case Powers::None:
      break;
    case Powers::Speed:
      SpeedBoost(5, 3);
      break;
    case Powers::Giant:
      // GrowthBoost takes its duration first, unlike SpeedBoost and MagnetBoost: this is 4 seconds
      // at multiplier 2.
      GrowthBoost(4, 2);
      break;
    case Powers::Fly:
      FlyBoost(4);
      break;
    case Powers::Magnet:
      MagnetBoost(5, 4);
      break;
    case Powers::Vision:
      VisionBoost(30, 4);
      break;
  }
}

// ---- speed ----

void PowerUser::SpeedBoost(float value, float duration) {
  DinoLeader* leader = Leader();
  if (!leader) return;
  AddBonusSpeed(*leader, value);
  for (DinoFollower* f : Members(*leader)) AddBonusSpeed(*f, value);
  if (_speedFx) _speedFx->Play();

  // The leader is looked up again when the end runs, because the reference may be empty by then.
  InvokeCallback(duration, [this, value] {
    if (DinoLeader* l = Leader()) {
      AddBonusSpeed(*l, -value);
      for (DinoFollower* f : Members(*l)) AddBonusSpeed(*f, -value);
    }
    if (_speedFx) _speedFx->Stop();
  });
}

// ---- growth ----

void PowerUser::GrowthBoost(float duration, float multiplier) {
  Growth(multiplier);
  // Shrink applies the same multiplier test as Growth, so a value refused at the start is refused
  // again here and the giant count stays balanced.
  InvokeCallback(duration, [this, multiplier] { Shrink(multiplier); });
}

// Needs a non-null Leader(); Growth and Shrink both check before calling.
void PowerUser::TweenScaleBy(float k) {
  engine::Transform& t = Leader()->GetTransform();
  // Read before Kill, while the handle still tells whether a tween is running. From scale 1, two
  // quick growths of 0.5 aim at 1.5 and then 2.0.
  const engine::Vec3 from = _scaleTween.IsActive() ? _scaleGoal : t.LocalScale();
  _scaleTween.Kill();
  _scaleGoal = from + engine::Vec3(k);
  _scaleTween = engine::DoScale(t, _scaleGoal, GROW_TIME);
}

void PowerUser::Growth(float multiplier) {
  DinoLeader* leader = Leader();
  if (!leader) return;
  // A multiplier of 0 or less could never be undone by Shrink.
  if (!(multiplier > 0) || !std::isfinite(multiplier)) {
    engine::log::Error("PowerUser: growth multiplier " + std::to_string(multiplier) + " must be > 0");
    return;
  }
  leader->CrowdMultiplier(leader->CrowdMultiplier() * multiplier);
  leader->UpdateUI();
  // Half of the multiplier's excess over 1: multiplier 2 gives 0.5, so the scale gains 0.5 and the
  // animation slows by a factor of 1.5. A multiplier above 0 keeps k + 1 above 0.5, so the
  // division below never meets zero.
  const float k = (multiplier - 1) * 0.5f;
  TweenScaleBy(k);
  if (_anim) _anim->speed /= (k + 1);
  // A count, not a flag, so Quake keeps shaking until the last overlapping growth has ended.
  _isGiant += 1;
  engine::log::Info("grow");
}

void PowerUser::Shrink(float multiplier) {
  DinoLeader* leader = Leader();
  if (!leader) return;
  if (!(multiplier > 0) || !std::isfinite(multiplier)) {
    engine::log::Error("PowerUser: shrink multiplier " + std::to_string(multiplier) + " must be > 0");
    return;
  }
  leader->CrowdMultiplier(leader->CrowdMultiplier() / multiplier);
  leader->UpdateUI();
  // Must match the formula in Growth, or the scale and animation speed would not return to their
  // starting values.
  const float k = (multiplier - 1) * 0.5f;
  TweenScaleBy(-k);
  if (_anim) _anim->speed *= (k + 1);
  _isGiant -= 1;
}

// ---- flight ----

float PowerUser::BodyHeight() const {
  // A half-finished move would give a wrong base. If a take-off towards 5 has reached 2, a second
  // flight must aim at 10, not 7.
  if (_heightTween.IsActive()) return _heightGoal;
  const engine::SceneObject* body = Leader() ? Leader()->Body() : nullptr;
  return body ? body->GetTransform().LocalPosition().y : 0.0f;
}

void PowerUser::FlyBoost(float duration) {
  DinoLeader* leader = Leader();
  if (!leader) return;
  // Members rise to the leader's height, not their own, so the herd flies level.
  const float h = BodyHeight() + FLY_HEIGHT;
  // Uses the leader without a null test, so call it only after checking Leader(), as both uses
  // below do.
  auto lift = [this](float height) {
    DinoLeader* l = Leader();
    if (engine::SceneObject* body = l->Body()) {
      _heightTween.Kill();
      _heightGoal = height;
      _heightTween = engine::DoLocalMoveY(body->GetTransform(), height, FLY_TIME);
    }
  };
  // The target is worked out before this call because lift overwrites the goal that BodyHeight
  // reads.
  lift(h);
  leader->IsFlying(true);
  for (DinoFollower* f : Members(*leader)) {
    if (engine::SceneObject* body = f->Body()) engine::DoLocalMoveY(body->GetTransform(), h, FLY_TIME);
    f->IsFlying(true);
  }
  const uint64_t use = ++_nextUse;
  // Zero means nothing was lent, so no entry is made and the end has nothing to return.
  if (float lent = AddDezoom(FLY_DEZOOM)) _lentDezoom[use] = lent;

  InvokeCallback(duration, [this, use, lift] {
    if (DinoLeader* l = Leader()) {
      // Subtracts from the current goal: with two flights from 0 the goal is 10, the first end
      // lowers it to 5 and the second to 0.
      const float landed = BodyHeight() - FLY_HEIGHT;
      lift(landed);
      l->IsFlying(false);
      for (DinoFollower* f : Members(*l)) {
        if (engine::SceneObject* body = f->Body()) engine::DoLocalMoveY(body->GetTransform(), landed, FLY_TIME);
        f->IsFlying(false);
      }
    }
    // The entry is missing if nothing was lent or ReleaseDezoom already settled it, so the camera
    // is not paid back twice.
    if (auto it = _lentDezoom.find(use); it != _lentDezoom.end()) {
      AddDezoom(-it->second);
      _lentDezoom.erase(it);
    }
  });
}

// ---- magnet ----

void PowerUser::MagnetBoost(float radius, float duration) {
  DinoLeader* leader = Leader();
  if (!leader) return;
  // Configured before it joins the object, so it never exists as a solid shape.
  auto sphere = std::make_unique<engine::SphereCollider>();
  sphere->radius = radius;
  sphere->isTrigger = true;
  // Taken before the move below, which leaves the unique_ptr empty; the callback uses it to
  // destroy this very collider.
  engine::Ref<engine::SphereCollider> added(sphere.get());
  leader->Owner().AddComponent(std::move(sphere), typeid(engine::SphereCollider));
  leader->Owner().SetTag("Magnet");
  if (_magnetFx) {
    _magnetFx->Simulate(5);
    _magnetFx->Play();
  }

  InvokeCallback(duration, [this, added] {
    if (added) GetWorld().Destroy(added.Get());
    if (_magnetFx) _magnetFx->Stop();
  });
}

// ---- vision ----

void PowerUser::VisionBoost(float dezoom, float duration) {
  // Shares the counter and ledger with FlyBoost, so both can run together: 10 and 30 add up to 40,
  // and each end takes back its own part.
  const uint64_t use = ++_nextUse;
  if (float lent = AddDezoom(dezoom)) _lentDezoom[use] = lent;
  InvokeCallback(duration, [this, use] {
    if (auto it = _lentDezoom.find(use); it != _lentDezoom.end()) {
      AddDezoom(-it->second);
      _lentDezoom.erase(it);
    }
  });
}

float PowerUser::AddDezoom(float amount) {
  Cam* c = cam();
  if (!c) return 0;
  // Only additions depend on the leader. A return must pass even when the leader is gone, or the
  // camera would keep the distance.
  if (amount > 0) {
    DinoLeader* leader = Leader();
    // A computer leader's powers never touch the view.
    if (!leader || !leader->IsPlayerLeader()) return 0;
  }
  c->PowerDezoom(c->PowerDezoom() + amount);
  return amount;
}

// Clearing the ledger makes a repeated call harmless, as when OnDisable is followed by OnDestroy.
void PowerUser::ReleaseDezoom() {
  if (Cam* c = cam())
    for (const auto& [use, lent] : _lentDezoom) c->PowerDezoom(c->PowerDezoom() - lent);
  _lentDezoom.clear();
}

// ---- footsteps ----

void PowerUser::Quake() {
  const engine::SceneObject* parent = Owner().Parent();
  const Player* p = player();
  if (parent && p && parent->Name() == p->Owner().Name()) {
    // Range leaves out its upper bound, so the variant is 1 to 5.
    const int variant = GetWorld().Rng().Range(1, 6);
    const float pitch = game_services::RandomPitch(GetWorld(), 0.8f, 1.2f);
    game_services::PlayEffect("MediumMonster" + std::to_string(variant), 0.2f, pitch);
  }
  // The engine's shake is global to the view, so it needs no position; its
  // strength is the source's own configured gain.
  if (_isGiant >= 1 && _impulseSource) _impulseSource->GenerateImpulse(1.0f);
}
