#pragma once
#include <cstdint>

enum class Powers : int32_t { None = 0, Speed = 1, Giant = 2, Fly = 3, Magnet = 4, Vision = 5 };
