/*
 * Keeps a herd's followers and their values in two parallel lists, with a running total that
 * contacts compare to settle fights. Members come in through GainMember and go out through
 * LoseMember, RemoveOne or ResetMembers, and each of these refreshes the label and marker through
 * UpdateUI. A lost contact runs from OnContact to Lose(killer), which passes the followers to the
 * winner and ends in DefeatSteps. Slow motion is set on the whole world's clock, so EndSlowMotion
 * is reached from the timer, from disabling and from destruction.
 */
#include "herd/dino_leader.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/scene/world.h"
#include "engine/tween/tween_shortcuts.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/game.h"
#include "game/map.h"
#include "game/services_calls.h"
#include "game/spawner.h"
#include "herd/dino_follower.h"
#include "herd/dragon.h"
#include "herd/herd_groups.h"
#include "ui/off_screen_indicator.h"

namespace {
constexpr int INVINCIBLE_COUNT = 10000;
constexpr int LABEL_MAX = 9999;
constexpr int OFFSET_CYCLE = 5;
constexpr float SLOW_MOTION_SCALE = 0.3f;
constexpr float SLOW_MOTION_TIME = 0.3f;
constexpr float BASE_FIXED_STEP = 0.02f;

// Rounds down, so a multiplier of 1.5 on a raw 7 gives 10. The 64-bit result lets callers compare
// against LABEL_MAX before anything is narrowed to int.
long long ScaledCount(float multiplier, int raw) {
  return static_cast<long long>(std::floor(static_cast<double>(multiplier) * raw));
}
}  // namespace

void DinoLeader::Awake() {
  _herdGroup = HerdGroups::Of(GetWorld()).Next();
  Dino::Awake();
  _textCount = Owner().GetComponentInChildren<engine::Text>(true);
  _target = Owner().GetComponentInChildren<Target>(true);
}

void DinoLeader::Start() {
  Dino::Start();
  SetColor();
  ResetMembers();
  if (Target* t = _target.Get()) t->TargetColor(_color);
}

// A marker comes from a shared pool and may change hands between counts, so the
// number is written every frame as well: never empty, never another herd's.
void DinoLeader::Update() { WriteMarkerNumber(); }

// Writes the plain scaled count, or 10000 while invincible; the LABEL_MAX cut-off applies to
// CountText alone.
void DinoLeader::WriteMarkerNumber() {
  if (Target* t = _target.Get())
    if (Indicator* marker = t->indicator.Get())
      marker->SetText(static_cast<float>(_isInvincible ? INVINCIBLE_COUNT : ScaledCount(_crowdMultiplier, _crowCount)));
}

void DinoLeader::OnStateChange(States state) {
  Dino::OnStateChange(state);
  if (state == States::Playing)
    if (engine::Animator* a = _anim.Get()) a->SetBool("isRunning", true);
}

void DinoLeader::OnDestroyNotQuitting() { ResetMembers(); }

std::vector<DinoLeader*> DinoLeader::All(const engine::World& world) {
  return engine::EnabledList<DinoLeader>::Of(world);
}

void DinoLeader::OnEnable() {
  Dino::OnEnable();
  engine::EnabledList<DinoLeader>::Enabled(*this, _enabledMark);
}

void DinoLeader::OnDisable() {
  engine::EnabledList<DinoLeader>::Disabled(_enabledMark);
  Dino::OnDisable();
  EndSlowMotion();
}

void DinoLeader::OnDestroy() {
  Dino::OnDestroy();
  EndSlowMotion();
}

void DinoLeader::Color(const engine::Color& c) {
  _color = c;
  SetColor();
}

void DinoLeader::SetColor() {
  PaintBody(_color);
  if (engine::Image* a = _arrow.Get()) a->color = _color;
  // The count reads as this herd's at a glance.
  if (engine::Text* label = _textCount.Get()) label->color = _color;
  // A later change of colour reaches the marker too, not only the one at start-up.
  if (Target* t = _target.Get()) t->TargetColor(_color);
}

int DinoLeader::CrowdCount() const {
  if (_isInvincible) return INVINCIBLE_COUNT;
  return static_cast<int>(ScaledCount(_crowdMultiplier, _crowCount));
}

std::string DinoLeader::CountText() const {
  // 9999 still reads as digits; 10000 is the first count shown as the sign.
  if (_isInvincible || ScaledCount(_crowdMultiplier, _crowCount) > LABEL_MAX) return "\xE2\x88\x9E";  // ∞
  return std::to_string(CrowdCount());
}

void DinoLeader::UpdateUI() {
  if (engine::Text* label = _textCount.Get()) {
    label->text = CountText();
    auto& lt = label->GetTransform();
    // A punch still running is finished first, so quick gains do not start the next one from a
    // half-punched scale.
    engine::CompleteTweens(lt);
    const engine::Vec3 l = GetTransform().LocalScale();
    engine::DoPunchScale(lt, l + l / 3.0f, 0.5f, 1, 0);
  }
  WriteMarkerNumber();
}

// The count rises by the follower's own Value() plus the bonus: a bonus of 3 with a follower worth
// 1 adds 4. Both lists must grow together, since the other methods pair them by index.
void DinoLeader::GainMember(DinoFollower* follower, int value) {
  if (!follower) return;
  int added = 0;
  if (this->value >= 0) added += value;
  added += follower->Value();
  _followers.emplace_back(follower);
  _followerValues.push_back(follower->Value());
  _crowCount += added;
  UpdateUI();
}

void DinoLeader::LoseMember(DinoFollower* follower) {
  if (!follower) return;
  for (size_t i = 0; i < _followers.size(); ++i) {
    if (_followers[i] == follower) {
      _followers.erase(_followers.begin() + static_cast<std::ptrdiff_t>(i));
      _followerValues.erase(_followerValues.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  _crowCount -= follower->Value();
  UpdateUI();
}

// The count is not touched here; each spawned follower joins through its own JoinTeam. A spawn
// that yields nothing is skipped, so fewer than `nb` may arrive.
void DinoLeader::GainMembers(int nb, const engine::Vec3& pos) {
  Game* g = game();
  Spawner* spawner = g ? g->spawner.Get() : nullptr;
  if (!spawner) {
    if (nb > 0) engine::log::Warning("DinoLeader '" + Owner().Name() + "': no spawner, no members gained");
    return;
  }
  for (int i = 0; i < nb; ++i) {
    engine::SceneObject* o = spawner->SpawnAtPos(pos);
    if (!o) continue;
    // A dragon takes its own way in through its JoinTeam override.
    if (DinoFollower* f = o->GetComponent<DinoFollower>()) f->JoinTeam(this);
  }
}

// Forgets the followers without telling them, and puts the count back to the leader's own `value`
// rather than to zero.
void DinoLeader::ResetMembers() {
  _followers.clear();
  _followerValues.clear();
  _crowCount = value;
  UpdateUI();
}

// Takes off the newest member by its recorded value, so it works even if that follower is already
// destroyed. Returns that value, or 0 for an empty herd; the follower object itself is left as it
// is.
int DinoLeader::RemoveOne() {
  if (_followers.empty()) return 0;
  const int v = _followerValues.back();
  _followers.pop_back();
  _followerValues.pop_back();
  _crowCount -= v;
  UpdateUI();
  return v;
}

// Deals out the first five offsets in turn, so followers share them: the sixth call gets the first
// one again. With only three entries the cycle is three long, and the shortage is logged once per
// leader.
engine::Vec3 DinoLeader::GiveOffset() {
  const int n = std::min(static_cast<int>(_lookAtOffsets.size()), OFFSET_CYCLE);
  if (n < OFFSET_CYCLE && !_offsetsReported) {
    engine::log::Error("DinoLeader '" + Owner().Name() + "': _lookAtOffsets needs at least 5 entries, has " +
                       std::to_string(_lookAtOffsets.size()));
    _offsetsReported = true;
  }
  // Must come before the modulo below, which would divide by zero on an empty list.
  if (n == 0) return engine::Vec3(0.0f);
  const engine::Vec3 o = _lookAtOffsets[static_cast<size_t>(_offsetId % n)];
  ++_offsetId;
  return o;
}

void DinoLeader::SetInvincible(bool v) {
  _isInvincible = v;
  UpdateUI();
  if (engine::ParticleSystem* trail = _invincibleTrail.Get()) {
    if (v)
      trail->Play();
    else
      trail->Stop();
  }
  if (engine::SceneObject* b = _blinker.Get()) b->SetActive(v);
}

void DinoLeader::OnContact(engine::Collider& other) {
  engine::SceneObject& o = other.Owner();
  Dino* d = o.GetComponent<Dino>();
  if (!d) return;
  // A dragon beats a weaker leader in any state, in herd or not, flying or not.
  if (Dragon* dragon = o.GetComponentInParent<Dragon>()) {
    // Strictly less: against a dragon worth 50 a count of 49 loses, while 50 stands, the same
    // count at which the dragon would join.
    if (CrowdCount() < dragon->DragonValue()) Lose();
    return;
  }
  Game* g = game();
  if (!d->HasLeader() || !g || g->state() != States::Playing || d->IsFlying() != IsFlying()) return;
  DinoLeader* otherLeader = d->Leader();
  // A tie beats nobody. This also covers touching one's own follower, whose leader is this one and
  // so has an equal count.
  if (!otherLeader || CrowdCount() >= otherLeader->CrowdCount()) return;
  const int punch = GetWorld().Rng().Range(1, 5);
  game_services::PlayEffect("Punch" + std::to_string(punch), 1, game_services::RandomPitch(GetWorld(), 0.8f, 1.2f));
  Lose(otherLeader);
}

void DinoLeader::Lose(DinoLeader* killer) {
  if (_isDead) return;
  if (!killer) {
    Lose();
    return;
  }
  const bool byPlayer = killer->IsPlayerLeader();
  if (byPlayer) game_services::PlayEffect("Success3", 1, game_services::RandomPitch(GetWorld(), 1.0f, 1.2f));
  // Set before the hand-over, so a second defeat arriving meanwhile returns at the guard above.
  _isDead = true;
  // Each member leaves us through LoseMember while the copy is walked.
  const std::vector<engine::Ref<DinoFollower>> members = _followers;
  for (const auto& m : members)
    if (DinoFollower* f = m.Get()) f->JoinTeam(killer);
  // Clears entries that could not be handed over, such as members already destroyed.
  ResetMembers();
  // The winner also gets up to three newly spawned members where this leader fell.
  killer->GainMembers(3, GetTransform().Position());
  if (byPlayer) {
    auto& time = GetWorld().GetTime();
    time.SetTimeScale(SLOW_MOTION_SCALE);
    // The fixed step shrinks with the time scale, to 0.3 * 0.02 = 0.006, so physics still steps
    // about 50 times per real second.
    time.SetFixedDeltaTime(SLOW_MOTION_SCALE * BASE_FIXED_STEP);
    _slowMotionPending = true;
    InvokeCallback(SLOW_MOTION_TIME, [this] { EndSlowMotion(); });
  }
  DefeatSteps();
}

// Defeat with no winning herd, as by a dragon: nobody inherits the followers, and the lists and
// count stay as they are.
void DinoLeader::Lose() {
  if (_isDead) return;
  _isDead = true;
  DefeatSteps();
}

void DinoLeader::EndSlowMotion() {
  // Only the leader that started the slow motion may end it, and only once; otherwise any leader
  // being disabled would reset the world's clock.
  if (!_slowMotionPending) return;
  _slowMotionPending = false;
  auto& time = GetWorld().GetTime();
  time.SetTimeScale(1);
  time.SetFixedDeltaTime(BASE_FIXED_STEP);
}

// Both Lose overloads set _isDead before coming here, so OnLose listeners already see IsDead() as
// true.
void DinoLeader::DefeatSteps() {
  OnLose.Invoke();
  if (!IsPlayerLeader()) {
    Game* g = game();
    if (Map* m = g ? g->map() : nullptr) m->RemoveIA();
  }
  PlaceFxDeath();
  // The tween holds a Ref, not a raw pointer, because the object may be destroyed during the half
  // second of shrinking. At the end the leader is deactivated, not destroyed.
  engine::Ref<engine::SceneObject> self(&Owner());
  engine::DoScale(GetTransform(), 0.0f, 0.5f).OnComplete([self] {
    if (engine::SceneObject* o = self.Get()) o->SetActive(false);
  });
}
