/*
 * Registers the scene's dinosaur catalog and serves lookups from the list that the A/B sample
 * selects. GetDinoData searches what GetAllDinoDatas returns, so both follow the same variant and
 * fallback.
 */
#include "progression/dino_datas.h"

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "game/game.h"
#include "progression/record_fields.h"

void DinoDatas::Awake() {
  QVBehaviour::Awake();
  // Comparing with this keeps the registered catalog from destroying itself should Awake run on it
  // again.
  if (_instance && _instance.Get() != this) {
    engine::log::Info("DinoDatas: a second catalog in the scene removes itself");
    GetWorld().Destroy(this);
    return;
  }
  _instance = engine::Ref<DinoDatas>(this);
}

std::vector<DinoData*> DinoDatas::GetAllDinoDatas() {
  const Game* g = game();
  // Without a Game the variant is 0.
  const size_t variant = g && g->ABForceWaterCityDinos() ? 1 : 0;
  std::vector<DinoData*> out;
  if (allDinoDatas.empty()) return out;
  AllDinoDatas* list = &allDinoDatas[0];
  if (variant < allDinoDatas.size()) {
    list = &allDinoDatas[variant];
  } else if (!_missingVariantLogged) {
    _missingVariantLogged = true;
    engine::log::Warning("DinoDatas: no catalog for variant " + std::to_string(variant) + "; the first one serves");
  }
  out.reserve(list->dinoDatas.size());
  // These pointers reach into the vector itself, so adding or removing entries can leave them
  // dangling; fetch them again instead of storing them.
  for (DinoData& d : list->dinoDatas) out.push_back(&d);
  return out;
}

DinoData* DinoDatas::GetDinoData(int32_t key) {
  for (DinoData* d : GetAllDinoDatas())
    if (d->Key() == key) return d;
  return nullptr;
}

namespace engine {

bool FieldTraits<DinoDatas::AllDinoDatas>::Read(const nlohmann::json& j, DinoDatas::AllDinoDatas& out,
                                                 FieldContext& ctx, std::string& error) {
  return ReadRecord(j, out, ctx, error, Kind(), {RecordMember("dinoDatas", &DinoDatas::AllDinoDatas::dinoDatas)});
}

}  // namespace engine
