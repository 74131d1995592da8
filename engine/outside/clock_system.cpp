/*
 * Reads the system's wall clock, cut down to whole milliseconds since the epoch.
 */
#include <chrono>

#include "engine/outside/clock.h"

namespace engine {

int64_t SystemClock::NowUnixMilliseconds() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace engine
