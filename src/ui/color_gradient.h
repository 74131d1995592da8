#pragma once
// ColorGradient: colour keys over a normalised time, as designers give a blink.
//
// Template form: an array of keys, in any order (they are sorted on read):
//   [{"time": 0, "color": "#ffffff"}, {"time": 0.5, "color": "#ff3030"}, {"time": 1, "color": "#ffffff"}]
// `time` in [0, 1]; colours as in templates ("#rrggbb", "#rrggbbaa" or [r, g, b(, a)]).
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/data/field_traits.h"

struct ColorGradient {
  struct Key {
    float time = 0.0f;  // [Limit: 0..1]
    engine::Color color;
  };
  std::vector<Key> keys;  // sorted by time

  bool Empty() const { return keys.empty(); }
  // The colour at `t` in [0, 1] of a run through the keys that begins at `start`:
  // before the first key the colour goes from `start` to it, between keys
  // linearly from one to the next, after the last it stays there.
  engine::Color Evaluate(float t, const engine::Color& start) const;
};

namespace engine {
template <>
struct FieldTraits<ColorGradient> {
  static std::string Kind() { return "colour gradient [{\"time\": 0..1, \"color\": colour}, ...]"; }
  static bool Read(const nlohmann::json& j, ColorGradient& out, FieldContext& ctx, std::string& error);
};
}  // namespace engine
