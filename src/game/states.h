#pragma once
#include <cstdint>

enum class States : int32_t { None = 0, Home = 1, Playing = 2, Lose = 3, Win = 4 };

const char* StateName(States s);
