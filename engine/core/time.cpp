/*
 * Checked setters for the world's clock settings; a rejected value is logged and changes nothing.
 */
#include "engine/core/time.h"

#include "engine/core/log.h"

namespace engine {

void Time::SetFixedDeltaTime(float seconds) {
  // The negated test also rejects NaN, which fails every comparison.
  if (!(seconds > 0.0f)) {
    log::Error("Time: fixed step must be positive; keeping the current one");
    return;
  }
  _fixedDeltaTime = seconds;
}

void Time::SetTimeScale(float scale) {
  if (!(scale >= 0.0f)) {
    log::Error("Time: time scale must be >= 0; keeping the current one");
    return;
  }
  _timeScale = scale;
}

}  // namespace engine
