/*
 * Forwards a component's requests to its owner, its world and the world's scheduler, and holds
 * little logic of its own. Transform and world are reached through the owner, so they need a
 * component that is already attached. Scheduler calls pass the component itself, which is how its
 * timers are told apart from those of others.
 */
#include "engine/scene/component.h"

#include "engine/data/component_registry.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace engine {

Transform& Component::GetTransform() const { return _owner->GetTransform(); }

World& Component::GetWorld() const { return _owner->GetWorld(); }

void Component::SetEnabled(bool enabled) {
  if (_enabled == enabled) return;
  _enabled = enabled;
  // The flag is stored by now; a component that is detached, inactive, not yet awake or dead just
  // keeps it and the world is not called.
  if (!_owner || !_owner->InScene() || !_owner->ActiveInHierarchy() || !_awoken || !IsAlive()) return;
  if (enabled) {
    GetWorld().EnableComponent(*this);
  } else {
    GetWorld().DisableComponent(*this);
  }
}

bool Component::IsActiveAndEnabled() const {
  return IsAlive() && _enabled && _owner && _owner->ActiveInHierarchy();
}

// typeid of the dereferenced pointer gives the most derived type, not Component, because the class
// has virtual functions.
std::string Component::TypeName() const { return ComponentRegistry::Instance().NameOf(typeid(*this)); }

void Component::Invoke(float delay, std::function<void()> action, bool realtime) {
  GetWorld().GetScheduler().Invoke(*this, delay, std::move(action), realtime);
}

void Component::InvokeRepeating(const std::string& name, float delay, float rate, std::function<void()> action) {
  GetWorld().GetScheduler().InvokeRepeating(*this, name, delay, rate, std::move(action));
}

void Component::CancelInvoke(const std::string& name) { GetWorld().GetScheduler().CancelInvoke(*this, name); }

void Component::CancelInvoke() { GetWorld().GetScheduler().CancelInvokes(*this); }

bool Component::IsInvoking(const std::string& name) const {
  return GetWorld().GetScheduler().IsInvoking(*this, name);
}

void Component::StartRoutine(Routine routine) {
  // A routine on an inactive object would be dropped before it ever resumed.
  if (!_owner || !_owner->ActiveInHierarchy()) return;
  GetWorld().GetScheduler().StartRoutine(*this, std::move(routine));
}

void Component::StopAllRoutines() { GetWorld().GetScheduler().StopRoutines(*this); }

}  // namespace engine
