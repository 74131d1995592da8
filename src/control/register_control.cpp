#include "control/register_control.h"

#include "engine/data/component_registry.h"
#include "foundation/register_foundation.h"

void RegisterControlComponents() {
  auto& r = engine::ComponentRegistry::Instance();
  (void)r;
}
