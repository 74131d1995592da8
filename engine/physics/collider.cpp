/*
 * Ties a collider's component lifetime to the physics world: enabling registers it; disabling,
 * destroying or the destructor unregisters it. The _physics pointer, set while registered, gates
 * the other calls into the world. A setter used on an unregistered collider therefore only stores
 * its field.
 */
#include "engine/physics/collider.h"

#include "engine/physics/physics_native.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace engine {

// Defined here, where ColliderNative is a complete type, because the unique_ptr member needs that
// to delete it.
Collider::Collider() = default;

Collider::~Collider() {
  if (_physics) _physics->Unregister(*this);
}

physics_detail::ColliderNative& Collider::Native() {
  if (!_native) _native = std::make_unique<physics_detail::ColliderNative>(*this);
  return *_native;
}

void Collider::OnEnable() { GetWorld().GetSystem<PhysicsWorld>().Register(*this); }

void Collider::OnDisable() {
  if (_physics) _physics->Unregister(*this);
}

void Collider::OnDestroy() {
  if (_physics) _physics->Unregister(*this);
}

void Collider::FieldsChanged() {
  if (_physics) _physics->ColliderFieldsChanged(*this);
}

void Collider::SetIsTrigger(bool trigger) {
  isTrigger = trigger;
  FieldsChanged();
}

void Collider::SetCenter(const Vec3& localCenter) {
  center = localCenter;
  FieldsChanged();
}

void Collider::SetGroup(uint32_t g) {
  // Setting the same group again does not notify the world.
  if (g == group) return;
  group = g;
  FieldsChanged();
}

Rigidbody* Collider::AttachedRigidbody() const { return _physics ? _physics->AttachedBodyOf(*this) : nullptr; }

Bounds Collider::WorldBounds() const {
  if (!_physics) return Bounds{GetTransform().TransformPoint(center), Vec3(0.0f)};
  return _physics->BoundsOf(*this);
}

}  // namespace engine
