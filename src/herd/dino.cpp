/*
 * Gives a dinosaur its shared body work: finding its components, driving the player's leader
 * forward, turning, hopping, painting and placing an effect. Awake gathers the references that the
 * other methods test before use, and Start ties the death clock to the subclass's Lose(). Turning
 * requests given as a point or a direction are reduced to a yaw, and the yaw overload alone writes
 * the rotation and tells the herd grid. `_isMoving` gates both turning and forward motion; a
 * follower clears it while its navigation agent takes over.
 */
#include "herd/dino.h"

#include <cmath>

#include "engine/animation/animator.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/world.h"
#include "engine/tween/tween_shortcuts.h"
#include "engine/tween/tween_system.h"
#include "game/clock.h"
#include "game/game.h"
#include "foundation/temporary_instantiate.h"
#include "game/player.h"
#include "herd/dino_roster.h"
#include "herd/herd_grid.h"

namespace {

// Difference b - a folded into (-180, 180].
float DeltaAngle(float a, float b) {
  // fmod is exact and leaves a value under a turn as it is; two headings in
  // [0, 360), a turn's every frame, need no call.
  float d = b - a;
  if (!(std::fabs(d) < 360.0f)) d = std::fmod(d, 360.0f);
  // Picks the shorter way round: from 350 to 10 the raw difference of -340 becomes 20, and from 10
  // to 350 it becomes -20. Exactly half a turn comes out as +180.
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

// Clockwise yaw from +Z toward +X of a ground-plane direction; 0 for a zero vector.
float YawOfFlat(float dx, float dz) {
  const float len = std::sqrt(dx * dx + dz * dz);
  // The negated test also catches NaN, and it keeps the divisions below from dividing by zero.
  if (!(len > 0.0f)) return 0.0f;
  // With x as the first argument, +Z gives 0 and +X gives 90; -X gives -90, which RotateToward
  // raises to 270.
  return std::atan2(dx / len, dz / len) * 180.0f / static_cast<float>(M_PI);
}

}  // namespace

void Dino::Awake() {
  QVBehaviour::Awake();
  _rb = Owner().GetComponent<engine::Rigidbody>();
  _collider = Owner().GetComponent<engine::Collider>();
  DinoRoster::Of(GetWorld()).Enrol(*this);
  _anim = Owner().GetComponent<engine::Animator>();
  _renderer = Owner().GetComponentInChildren<engine::MeshRenderer>(true);
  if (engine::MeshRenderer* first = _renderer.Get()) {
    // The matching parts are fixed here, before any herd colour is painted, so later repaints
    // cannot change which parts belong to the body.
    const engine::Color body = first->GetColor();
    for (engine::MeshRenderer* r : Owner().GetComponentsInChildren<engine::MeshRenderer>(true))
      if (r->GetColor() == body) _bodyParts.emplace_back(r);
  }
  _deathClock = Owner().GetComponent<Clock>();
  // The event skips this handler once the dinosaur is destroyed.
  if (Game* g = game()) g->onStateChange.Subscribe(this, [this](States s) { OnStateChange(s); });
}

void Dino::Start() {
  if (Clock* c = _deathClock.Get()) {
    c->OnTick.Subscribe(this, [this] { Lose(); });
    c->Stop(true);
  }
}

void Dino::OnStateChange(States state) {
  if (state != States::Home) return;
  if (engine::Animator* a = _anim.Get()) {
    a->SetBool("isRunning", false);
    a->SetBool("isWalking", false);
  }
}

void Dino::FixedUpdate() {
  Game* g = game();
  if (g && g->state() == States::Playing) MoveForward();
}

float Dino::GetSpeed() const { return MOVEMENT_SPEED + _bonusSpeed; }

void Dino::PaintBody(const engine::Color& c) {
  for (const auto& part : _bodyParts)
    if (engine::MeshRenderer* r = part.Get()) r->SetColor(c);
}

bool Dino::IsPlayerLeader() const {
  Player* p = player();
  Character* c = p ? p->GetCharacter() : nullptr;
  return c && &c->Owner() == &Owner();
}

void Dino::MoveForward() {
  if (!_isMoving || !IsPlayerLeader()) return;
  engine::Rigidbody* rb = _rb.Get();
  if (!rb) return;
  const engine::Vec3 forward = GetTransform().Forward();
  const float s = GetSpeed();
  // Only the horizontal velocity is replaced; keeping y lets a fall or rise carry on.
  rb->SetVelocity({forward.x * s, rb->Velocity().y, forward.z * s});
}

void Dino::RotateToward(float yAngle, int frames) {
  if (!_isMoving) return;
  if (yAngle < 0) yAngle += 360.0f;
  auto& t = GetTransform();
  engine::Vec3 e = t.LocalEulerAngles();
  // The step grows with `frames` so that a member turned on one frame in several keeps its angular
  // speed: at 0.02 s a frame, 1 frame allows 10 degrees and 3 allow 30.
  const float maxStep = GetWorld().GetTime().DeltaTime() * ROTATION_SPEED * static_cast<float>(frames);
  const float delta = DeltaAngle(e.y, yAngle);
  // A remainder within the step is taken whole, so the heading lands on the target instead of
  // swinging past it.
  e.y += std::fabs(delta) <= maxStep ? delta : std::copysign(maxStep, delta);
  const uint64_t before = engine::Transform::ChangeToken();
  t.SetLocalEulerAngles(e);
  NoteMoved(before, PoseChange::Rotation);
}

void Dino::NoteMoved(uint64_t before, PoseChange what) const {
  if (_grid) _grid->Moved(*this, before, what);
}

void Dino::RotateToward(const engine::Vec3& target, int frames) {
  if (!_isMoving) return;  // before the yaw, which costs a position and an arc tangent
  const engine::Vec3 p = GetTransform().Position();
  RotateToward(YawOfFlat(target.x - p.x, target.z - p.z), frames);
}

void Dino::RotateAlong(const engine::Vec3& forward) {
  if (_isMoving) RotateToward(YawOfFlat(forward.x, forward.z));
}

void Dino::ResetSpeed() {
  if (engine::Rigidbody* rb = _rb.Get()) rb->SetVelocity(engine::Vec3(0.0f));
}

void Dino::Jump() {
  engine::SceneObject* body = _body.Get();
  if (!body) return;
  auto& t = body->GetTransform();
  // Finishing a running hop first keeps repeated hops from climbing.
  engine::CompleteTweens(t);
  const float h = t.LocalPosition().y;
  // Two Yoyo loops make one hop: up 1 in 0.2 s, then back down to `h` in another 0.2 s.
  engine::DoLocalMoveY(t, h + 1, 0.2f).SetLoops(2, engine::LoopType::Yoyo);
}

Dino* FindDinoInParents(engine::SceneObject& o) { return o.GetComponentInParent<Dino>(); }

void Dino::PlaceFxDeath() {
  TemporaryInstantiate* service = TemporaryInstantiate::Instance();
  if (!_fxDeath || !service) return;
  engine::Quat rotation = engine::kIdentityQuat;
  const nlohmann::json& j = _fxDeath.tpl->Json();
  if (auto it = j.find("rotation"); it != j.end() && it->is_array()) {
    const auto& r = *it;
    // Three numbers are read as Euler angles, four as a quaternion stored x, y, z, w, whose w the
    // constructor takes first. An array of another length leaves the identity rotation.
    if (r.size() == 3)
      rotation = engine::QuatFromEuler({r[0].get<float>(), r[1].get<float>(), r[2].get<float>()});
    else if (r.size() == 4)
      rotation = engine::Quat(r[3].get<float>(), r[0].get<float>(), r[1].get<float>(), r[2].get<float>());
  }
  service->Instantiate(_fxDeath, GetTransform().Position(), rotation, 2);
}
