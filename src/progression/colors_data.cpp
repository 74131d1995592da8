/*
 * Shuffles the palette by drawing indices without replacement, leaving the configured list
 * untouched.
 */
#include "progression/colors_data.h"

#include "engine/scene/world.h"

std::vector<engine::Color> ColorsData::RandomOrderColors() const {
  std::vector<size_t> remaining(colors.size());
  for (size_t i = 0; i < remaining.size(); ++i) remaining[i] = i;
  std::vector<engine::Color> out;
  out.reserve(colors.size());
  auto& rng = GetWorld().Rng();
  while (!remaining.empty()) {
    // Range excludes its upper bound: with three indices left, pick is 0, 1 or 2.
    const auto pick = static_cast<size_t>(rng.Range(0, static_cast<int>(remaining.size())));
    out.push_back(colors[remaining[pick]]);
    remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(pick));
  }
  return out;
}
