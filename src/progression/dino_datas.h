#pragma once
// DinoDatas: the catalog of playable dinosaurs, in two variants chosen by the
// "force-water-city-dinos" A/B sample (index 0 outside it, 1 inside). The variant
// is looked up on every call. Entries are shared: a flag set on what a lookup
// returns changes the catalog.
//
// Template form:
//   {"type": "DinoDatas", "allDinoDatas": [{"dinoDatas": [{"_key": 1, ...}, ...]}, {"dinoDatas": [...]}]}
#include <cstdint>
#include <vector>

#include "engine/core/ref.h"
#include "foundation/qv_behaviour.h"
#include "progression/dino_data.h"

class DinoDatas : public QVBehaviour {
 public:
  struct AllDinoDatas {
    std::vector<DinoData> dinoDatas;  // display order
  };

  static DinoDatas* Instance() { return _instance.Get(); }
  static void ResetInstance() { _instance.Reset(); }

  std::vector<AllDinoDatas> allDinoDatas;  // editor data

  // The entries of the variant in use, in list order. A variant with no list of
  // its own uses the first list (said once in the log); no list at all gives none.
  std::vector<DinoData*> GetAllDinoDatas();
  // The first entry of the variant in use with that key, or null.
  DinoData* GetDinoData(int32_t key);

 protected:
  // Registration: a second catalog removes itself and the first stays.
  void Awake() override;

 private:
  static inline engine::Ref<DinoDatas> _instance;
  bool _missingVariantLogged = false;
};

namespace engine {
template <>
struct FieldTraits<DinoDatas::AllDinoDatas> {
  static std::string Kind() { return "catalog variant {\"dinoDatas\": [...]}"; }
  static bool Read(const nlohmann::json& j, DinoDatas::AllDinoDatas& out, FieldContext& ctx, std::string& error);
};
}  // namespace engine
