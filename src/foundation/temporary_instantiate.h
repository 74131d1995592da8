#pragma once
// TemporaryInstantiate: places short-lived copies of templates (effects) and
// removes each after its lifetime in game seconds, on a timer of its own, so the
// copy outlives whatever caused it (the caller, or the map being rebuilt).
#include "engine/core/math.h"
#include "engine/data/template.h"
#include "foundation/qv_singleton.h"

class TemporaryInstantiate : public QVSingleton<TemporaryInstantiate> {
 public:
  // Copy at the top level of the scene (no parent); destroyed `time` game seconds later.
  // Returns the copy, or null when the template cannot be instantiated.
  engine::SceneObject* Instantiate(const engine::TemplatePtr& tpl, const engine::Vec3& position,
                                   const engine::Quat& rotation, float time);
  template <class T>
  engine::SceneObject* Instantiate(const engine::TemplateRef<T>& tpl, const engine::Vec3& position,
                                   const engine::Quat& rotation, float time) {
    return Instantiate(tpl.tpl, position, rotation, time);
  }
};
