#pragma once
// Where content sits inside a rectangle: text in its label, children in a row.
#include <array>
#include <string_view>

#include "engine/data/field_traits.h"
#include "engine/ui/named_enum_field.h"

namespace engine {

enum class Alignment {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

inline constexpr std::array<std::string_view, 9> kAlignmentNames = {
    "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
    "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};

// Horizontal share of free space left of the content: 0, 0.5 or 1.
inline float HorizontalFactor(Alignment a) { return static_cast<float>(static_cast<int>(a) % 3) * 0.5f; }
// Vertical share of free space below the content: 1 (upper), 0.5 or 0 (lower).
inline float VerticalFactor(Alignment a) { return 1.0f - static_cast<float>(static_cast<int>(a) / 3) * 0.5f; }

template <>
struct FieldTraits<Alignment> {
  static std::string Kind() { return detail::NamedEnumKind<Alignment>(kAlignmentNames); }
  static bool Read(const nlohmann::json& j, Alignment& out, FieldContext&, std::string& error) {
    return detail::ReadNamedEnum(j, out, kAlignmentNames, error);
  }
};

}  // namespace engine
