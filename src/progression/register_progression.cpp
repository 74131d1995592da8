#include "progression/register_progression.h"

#include "engine/data/component_registry.h"
#include "foundation/register_foundation.h"

void RegisterProgressionComponents() {
  auto& r = engine::ComponentRegistry::Instance();
  (void)r;
}
