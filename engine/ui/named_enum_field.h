#pragma once
// Template reading of UI enumerations by name ("MiddleCenter") or by index, so
// menu templates stay readable. Used by the FieldTraits specialisations next to
// each enumeration; values must run 0..N-1 in the order of `names`.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine::detail {

template <class E, size_t N>
std::string NamedEnumKind(const std::array<std::string_view, N>& names) {
  std::string kind = "one of";
  for (size_t i = 0; i < N; ++i) kind += (i ? ", \"" : " \"") + std::string(names[i]) + "\"";
  return kind + " (or its index)";
}

template <class E, size_t N>
bool ReadNamedEnum(const nlohmann::json& j, E& out, const std::array<std::string_view, N>& names,
                   std::string& error) {
  if (j.is_number_integer()) {
    const int64_t v = j.get<int64_t>();
    if (v >= 0 && v < static_cast<int64_t>(N)) {
      out = static_cast<E>(v);
      return true;
    }
  } else if (j.is_string()) {
    const std::string s = j.get<std::string>();
    for (size_t i = 0; i < N; ++i)
      if (names[i] == s) {
        out = static_cast<E>(i);
        return true;
      }
  }
  error = "expected " + NamedEnumKind<E>(names);
  return false;
}

}  // namespace engine::detail
