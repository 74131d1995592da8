/*
 * Defines the game's states; EnumRange must cover any enumerator added later.
 */
#pragma once
#include <cstdint>

#include "engine/data/enum_bounds.h"

enum class States : int32_t { None = 0, Home = 1, Playing = 2, Lose = 3, Win = 4 };
constexpr engine::EnumBounds EnumRange(States) { return {0, 4}; }

const char* StateName(States s);
