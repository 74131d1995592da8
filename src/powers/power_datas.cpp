/*
 * Looks up power records by power and reads them strictly from JSON, stopping at the first bad key
 * with an error that names it.
 */
#include "powers/power_datas.h"

// The pointer goes into _datas, so it holds only while that table is unchanged.
const PowerData* PowerDatas::GetData(Powers power) const {
  for (const PowerData& d : _datas)
    if (d.Power() == power) return &d;
  return nullptr;
}

namespace engine {

bool FieldTraits<PowerData>::Read(const nlohmann::json& j, PowerData& out, FieldContext& ctx, std::string& error) {
  if (!j.is_object()) return error = "expected a power record {\"_key\", \"_sprite\", \"_power\"}", false;
  // The record is filled apart and moved out at the end, so a failed read leaves `out` as it was.
  PowerData d;
  for (const auto& [key, value] : j.items()) {
    std::string inner;
    bool ok = false;
    if (key == "_key") {
      ok = FieldTraits<int32_t>::Read(value, d._key, ctx, inner);
    } else if (key == "_sprite") {
      ok = FieldTraits<std::string>::Read(value, d._sprite, ctx, inner);
    } else if (key == "_power") {
      int32_t power = 0;
      ok = FieldTraits<int32_t>::Read(value, power, ctx, inner);
      // The number is checked before the cast: 5 passes as Vision, while 6 or -1 is refused and
      // never becomes a Powers value.
      if (ok && (power < static_cast<int32_t>(Powers::None) || power > static_cast<int32_t>(Powers::Vision)))
        ok = false, inner = "power " + value.dump() + " is not one of 0 (None) .. 5 (Vision)";
      d._power = static_cast<Powers>(power);
    } else {
      inner = "unknown key (expected _key, _sprite or _power)";
    }
    if (!ok) return error = key + ": " + inner, false;
  }
  out = std::move(d);
  return true;
}

}  // namespace engine
