#include "progression/register_progression.h"

#include "engine/data/component_registry.h"
#include "foundation/register_foundation.h"
#include "progression/colors_data.h"

void RegisterProgressionComponents() {
  auto& r = engine::ComponentRegistry::Instance();
  r.Register<ColorsData>("ColorsData").Field("colors", &ColorsData::colors);
}
