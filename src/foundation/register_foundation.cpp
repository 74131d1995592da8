/*
 * Adds TemporaryInstantiate to the engine's shared component registry under its own class name.
 */
#include "foundation/register_foundation.h"

#include "engine/data/component_registry.h"
#include "foundation/temporary_instantiate.h"

void RegisterFoundationComponents() {
  auto& r = engine::ComponentRegistry::Instance();
  r.Register<TemporaryInstantiate>("TemporaryInstantiate");
}
