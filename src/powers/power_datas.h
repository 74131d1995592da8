#pragma once
// The power catalogue: one icon per power, a keyed data table.
//
// Template form of the PowerDatas component's `_datas` field, in configured order:
//   "_datas": [{"_key": 1, "_sprite": "Sprites/Powers/Speed", "_power": 1}, ...]
// Missing keys keep their defaults; an unknown key or a `_power` outside Powers
// is an error naming the record.
#include <string>
#include <vector>

#include "engine/data/field_traits.h"
#include "powers/powers.h"
#include "progression/datas.h"

struct PowerData : IData {
  PowerData() = default;
  PowerData(int32_t key, std::string sprite, Powers power) : _key(key), _sprite(std::move(sprite)), _power(power) {}

  int32_t _key = 0;
  std::string _sprite;
  Powers _power = Powers::None;
  int32_t Key() const override { return _key; }
  const std::string& Sprite() const { return _sprite; }
  Powers Power() const { return _power; }
};

class PowerDatas : public Datas<PowerData> {
 public:
  // The registered table, when it is a power table.
  static PowerDatas* Instance() { return dynamic_cast<PowerDatas*>(Datas<PowerData>::Instance()); }

  using Datas<PowerData>::GetData;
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
