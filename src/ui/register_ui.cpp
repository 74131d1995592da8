#include "ui/register_ui.h"

#include "engine/data/component_registry.h"
#include "foundation/register_foundation.h"

void RegisterGameUiComponents() {
  auto& r = engine::ComponentRegistry::Instance();
  (void)r;
}
