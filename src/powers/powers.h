#pragma once
#include <cstdint>

#include "engine/data/enum_bounds.h"

enum class Powers : int32_t { None = 0, Speed = 1, Giant = 2, Fly = 3, Magnet = 4, Vision = 5 };
// Power tables are indexed by it.
constexpr engine::EnumBounds EnumRange(Powers) { return {0, 5}; }
