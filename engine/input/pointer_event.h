#pragma once
// One pointer report from the mouse, a touch screen or a test.
//
// A pointer's life is Down, any number of Move, then Up (released) or Cancel
// (the platform took the touch away, for example on losing focus). The mouse is
// pointer 0 while a button is held; touches use their platform finger ids.
#include <cstdint>

#include "engine/core/math.h"

namespace engine {

enum class PointerPhase { Down, Move, Up, Cancel };

struct PointerEvent {
  int64_t id = 0;                        // stable for one Down..Up/Cancel sequence
  PointerPhase phase = PointerPhase::Down;
  Vec2 position{0.0f};                   // screen pixels, origin bottom-left, y up (see screen.h)
  double time = 0.0;                     // seconds of real time when it happened (informational)
};

const char* ToString(PointerPhase phase);

}  // namespace engine
