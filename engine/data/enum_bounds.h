#pragma once
// The integers an enumeration field of a template accepts. Declare, beside the
// enum (found by argument-dependent lookup):
//   constexpr engine::EnumBounds EnumRange(MeshShape) { return {0, 5}; }
// Without one, any value of the enum's underlying type is taken, so an enum
// that indexes a table must declare its range.
#include <cstdint>

namespace engine {

struct EnumBounds {
  int64_t min, max;
};

}  // namespace engine
