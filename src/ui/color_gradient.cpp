/*
 * Samples a list of colour keys and reads such a list from JSON. Evaluate walks the keys in order
 * and relies on their being sorted by time, which Read ensures; code that fills the keys itself
 * must keep that order. Read builds a local gradient and moves it to the output only after each
 * key has passed, so a failed read leaves the output as it was.
 */
#include "ui/color_gradient.h"

#include <algorithm>
#include <cmath>

namespace {

engine::Color Mix(const engine::Color& a, const engine::Color& b, float t) {
  const auto m = [t](float x, float y) { return x * (1.0f - t) + y * t; };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

}  // namespace

engine::Color ColorGradient::Evaluate(float t, const engine::Color& start) const {
  if (keys.empty()) return start;
  // The negated test also turns a NaN into 0.
  if (!(t > 0.0f)) t = 0.0f;
  t = std::min(t, 1.0f);
  const Key& first = keys.front();
  // With a first key at 0.5, t = 0.25 gives an even mix of start and that key. A first key at 0
  // leaves no room for start, so its own colour is returned.
  if (t <= first.time) return first.time > 0.0f ? Mix(start, first.color, t / first.time) : first.color;
  for (size_t i = 1; i < keys.size(); ++i) {
    const Key& a = keys[i - 1];
    const Key& b = keys[i];
    // Two keys with the same time make a hard step: at exactly that time the earlier one answers,
    // and just after it the blend begins from the later one.
    if (t > b.time) continue;
    const float span = b.time - a.time;
    return span > 0.0f ? Mix(a.color, b.color, (t - a.time) / span) : b.color;
  }
  return keys.back().color;
}

namespace engine {

bool FieldTraits<ColorGradient>::Read(const nlohmann::json& j, ColorGradient& out, FieldContext& ctx,
                                      std::string& error) {
  if (!j.is_array()) return error = "expected an array of keys {\"time\": 0..1, \"color\": colour}", false;
  ColorGradient g;
  for (size_t i = 0; i < j.size(); ++i) {
    const nlohmann::json& k = j[i];
    const std::string at = "[" + std::to_string(i) + "]";
    if (!k.is_object() || !k.contains("time") || !k.contains("color"))
      return error = at + ": expected {\"time\": 0..1, \"color\": colour}", false;
    ColorGradient::Key key;
    if (!k["time"].is_number() || !std::isfinite(k["time"].get<double>()) || k["time"].get<double>() < 0.0 ||
        k["time"].get<double>() > 1.0)
      return error = at + "/time: expected a number in [0, 1]", false;
    key.time = k["time"].get<float>();
    std::string inner;
    if (!FieldTraits<Color>::Read(k["color"], key.color, ctx, inner)) return error = at + "/color: " + inner, false;
    g.keys.push_back(key);
  }
  // Stable, because the array order of keys with equal times decides which colour lies on which
  // side of a step.
  std::stable_sort(g.keys.begin(), g.keys.end(),
                   [](const ColorGradient::Key& a, const ColorGradient::Key& b) { return a.time < b.time; });
  out = std::move(g);
  return true;
}

}  // namespace engine
