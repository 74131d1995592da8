/*
 * Builds a copy of a template at a given pose and books its destruction through InvokeCallback. A
 * missing template or a failed build returns null and starts no timer.
 */
#include "foundation/temporary_instantiate.h"

#include "engine/core/log.h"

engine::SceneObject* TemporaryInstantiate::Instantiate(const engine::TemplatePtr& tpl, const engine::Vec3& position,
                                                       const engine::Quat& rotation, float time) {
  if (!tpl) {
    engine::log::Error("TemporaryInstantiate: no template to place");
    return nullptr;
  }
  engine::InstantiateOptions options;
  options.position = position;
  options.rotation = rotation;
  engine::SceneObject* copy = engine::Instantiate(GetWorld(), tpl, options);
  if (!copy) return nullptr;
  // The callback keeps a Ref because a raw pointer could dangle by then.
  engine::Ref<engine::SceneObject> ref(copy);
  InvokeCallback(time, [ref, this] {
    // Something else may have destroyed the copy first; then there is nothing to do.
    if (engine::SceneObject* o = ref.Get()) GetWorld().Destroy(o);
  });
  return copy;
}
