/*
 * Advances a playback clock by scaled game time and answers parameter lookups, where a name that
 * was never set reads as false or zero.
 */
#include "engine/animation/animator.h"

#include <algorithm>

#include "engine/data/component_registry.h"
#include "engine/scene/world.h"

namespace engine {

bool Animator::GetBool(const std::string& name) const {
  auto it = _bools.find(name);
  return it != _bools.end() && it->second;
}

float Animator::GetFloat(const std::string& name) const {
  auto it = _floats.find(name);
  return it == _floats.end() ? 0.0f : it->second;
}

int Animator::GetInteger(const std::string& name) const {
  auto it = _ints.find(name);
  return it == _ints.end() ? 0 : it->second;
}

void Animator::Awake() { _clock = &GetWorld().GetTime(); }

// A negative or NaN speed counts as 0, so playback holds still; at speed 2 a step of 0.02 s adds
// 0.04 s.
void Animator::Update() { _time += _clock->DeltaTime() * std::max(0.0f, speed); }

void RegisterAnimationComponents() {
  ComponentRegistry::Instance().Register<Animator>("Animator").Field("speed", &Animator::speed);
}

}  // namespace engine
