/*
 * Turns a stick direction into gesture reports: Set stores the latest value, and OnInput derives
 * Began, Executing or Ended from it.
 */
#include "engine/input/stick_input.h"

#include <cmath>

#include "engine/core/log.h"

namespace engine {

void StickInput::Set(Vec2 value) {
  if (!std::isfinite(value.x) || !std::isfinite(value.y)) {
    log::Warning("StickInput::Set: a non-finite direction reads as the centre");
    value = Vec2(0.0f);
  }
  const float length = glm::length(value);
  // Only longer vectors are shortened: (3, 4) becomes (0.6, 0.8), while (0.3, 0) stays a partial
  // tilt.
  _pending = length > 1.0f ? value / length : value;
}

// _pending is not cleared here, so a held stick keeps reporting Executing without another Set.
void StickInput::OnInput() {
  const bool off = _pending != Vec2(0.0f);
  if (off) {
    _value = _pending;
    Report(InProgress() ? GestureState::Executing : GestureState::Began);
  } else if (InProgress()) {
    _value = Vec2(0.0f);
    Report(GestureState::Ended);
  }
}

void StickInput::Report(GestureState state) {
  _state = state;
  // Last statement: handlers may set the stick again (read at the next frame).
  onStateChanged.Invoke(*this);
}

}  // namespace engine
