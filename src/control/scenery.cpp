#include "control/scenery.h"

#include <memory>

#include "control/cam.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/scene_object.h"
#include "foundation/temporary_instantiate.h"
#include "game/game.h"
#include "game/player.h"
#include "game/services_calls.h"

namespace {
// How long the explosion stays in the scene; its particles live well under this.
constexpr float FX_LIFETIME = 2.0f;
constexpr float FX_SCALE = 3.0f;
constexpr float SHAKE_RANGE = 30.0f;
}  // namespace

// ------------------------------------------------------------------ Building

void Building::Awake() {
  QVBehaviour::Awake();
  _meshes.clear();
  for (engine::MeshRenderer* m : Owner().GetComponentsInChildren<engine::MeshRenderer>(true)) _meshes.emplace_back(m);
}

void Building::SetTransparency(bool value) {
  if (value == _isTransparent) return;
  for (const auto& ref : _meshes)
    if (engine::MeshRenderer* m = ref.Get()) m->SetEnabled(!value);
  _isTransparent = value;
}

// ------------------------------------------------------------ DestuctibleCar

namespace {
// A piece is looked at this often once it has had time to fly. [Units: s]
constexpr float SETTLE_FIRST_CHECK = 0.5f;
constexpr float SETTLE_CHECK_PERIOD = 0.2f;
// Slower than this it rests. [Units: m/s, rad/s]
constexpr float REST_SPEED = 0.1f;
constexpr float REST_SPIN = 0.2f;
// Checks in a row it must rest at: a piece at the top of its flight is slow at
// one check, never at two (it falls 0.4 m/s faster in between).
constexpr int QUIET_CHECKS = 2;

bool AtRest(const engine::Rigidbody& rb) {
  return glm::length(rb.Velocity()) < REST_SPEED && glm::length(rb.AngularVelocity()) < REST_SPIN;
}
}  // namespace

void DestuctibleCar::SettleWhenAtRest(engine::Rigidbody& rb) {
  // A piece that has landed is scenery: without its rigidbody it is a static
  // collider, which the physics neither integrates, solves nor walks each step
  // for the rest of the level. It goes as soon as it rests, or at the latest
  // after DEBRIS_SETTLE_SECONDS.
  struct Settling {
    float age = SETTLE_FIRST_CHECK;
    int quiet = 0;
  };
  auto state = std::make_shared<Settling>();
  rb.InvokeRepeating("Settle", SETTLE_FIRST_CHECK, SETTLE_CHECK_PERIOD,
                     [piece = engine::Ref<engine::Rigidbody>(&rb), state] {
                       engine::Rigidbody* b = piece.Get();
                       if (!b) return;
                       state->quiet = AtRest(*b) ? state->quiet + 1 : 0;
                       if (state->quiet >= QUIET_CHECKS || state->age >= DEBRIS_SETTLE_SECONDS) {
                         b->CancelInvoke("Settle");
                         b->GetWorld().Destroy(b);
                       }
                       state->age += SETTLE_CHECK_PERIOD;
                     });
}

void DestuctibleCar::OnCollisionEnter(const engine::Collision& collision) { Hit(collision.Other()); }

void DestuctibleCar::OnTriggerEnter(engine::Collider& other) { Hit(other.Owner()); }

void DestuctibleCar::Hit(engine::SceneObject& other) {
  if (_burst) return;
  if (other.Layer() != CRUSH_LAYER_A && other.Layer() != CRUSH_LAYER_B) return;
  const engine::Vec3 at = GetTransform().Position();
  Destroyable();
  Player* p = player();
  Character* c = p ? p->GetCharacter() : nullptr;
  Cam* camera = cam();
  if (!c || !camera) return;
  const float d = glm::length(c->GetTransform().Position() - at);
  if (d < SHAKE_RANGE) camera->Shake(10.0f - d / 3.0f);
}

void DestuctibleCar::Destroyable() {
  // Once per car: a second contact in the same step must not burst it again.
  if (_burst) return;
  _burst = true;
  engine::World& world = GetWorld();
  const engine::Vec3 at = GetTransform().Position();
  Game* g = game();
  engine::SceneObject* trash = g ? g->trash.Get() : nullptr;

  engine::SceneObject* pieces = nullptr;
  if (fracture.tpl) {
    std::string error;
    pieces = engine::Instantiate(world, fracture, {at, engine::kIdentityQuat, trash}, &error);
    if (!pieces) engine::log::Error("DestuctibleCar: cannot place the fracture: " + error);
  } else {
    engine::log::Error("DestuctibleCar: no fracture template on " + Owner().Name());
  }

  if (fx.tpl) {
    engine::SceneObject* effect = nullptr;
    if (TemporaryInstantiate* temp = TemporaryInstantiate::Instance()) {
      effect = temp->Instantiate(fx, at, engine::kIdentityQuat, FX_LIFETIME);
    } else {
      // Without the effects service, park it with the level's leftovers so the
      // next return home removes it.
      effect = engine::Instantiate(world, fx, {at, engine::kIdentityQuat, trash});
    }
    if (effect) {
      effect->GetTransform().SetLocalScale(effect->GetTransform().LocalScale() * FX_SCALE);
    } else {
      engine::log::Error("DestuctibleCar: cannot place the explosion effect");
    }
  } else {
    engine::log::Error("DestuctibleCar: no fx template on " + Owner().Name());
  }

  game_services::PlayEffect("Explosion", 1.0f, game_services::RandomPitch(world, 0.8f, 1.2f));

  if (pieces) {
    for (engine::Rigidbody* rb : pieces->GetComponentsInChildren<engine::Rigidbody>(true)) {
      const float x = world.Rng().Range(-100.0f, 100.0f);
      const float y = world.Rng().Range(0.0f, 150.0f);
      const float z = world.Rng().Range(-100.0f, 100.0f);
      rb->AddForce(engine::Vec3(x, y, z), engine::ForceMode::Force);
      SettleWhenAtRest(*rb);
    }
  }

  world.Destroy(&Owner());
}
