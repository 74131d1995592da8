#pragma once
// The power catalogue: one icon per power.
//
// Template form of the PowerDatas component's `datas` field, in configured order:
//   "datas": [{"_key": 1, "_sprite": "Sprites/Powers/Speed", "_power": 1}, ...]
// Missing keys keep their defaults; an unknown key or a `_power` outside Powers
// is an error naming the record.
#include <string>
#include <vector>

#include "engine/data/field_traits.h"
#include "foundation/qv_singleton.h"
#include "powers/powers.h"

struct PowerData {
  int32_t _key = 0;
  std::string _sprite;
  Powers _power = Powers::None;
  int Key() const { return _key; }
  const std::string& Sprite() const { return _sprite; }
  Powers Power() const { return _power; }
};

class PowerDatas : public QVSingleton<PowerDatas> {
 public:
  std::vector<PowerData> datas;  // editor data, in configured order
  // The first record for `power`, or null when none is configured.
  const PowerData* GetData(Powers power) const;
};

namespace engine {
template <>
struct FieldTraits<PowerData> {
  static std::string Kind() { return "power record {\"_key\", \"_sprite\", \"_power\"}"; }
  static bool Read(const nlohmann::json& j, PowerData& out, FieldContext& ctx, std::string& error);
};
}  // namespace engine
