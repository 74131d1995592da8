#pragma once
// Wall-clock time (calendar time, not frame time): first-launch dates,
// timestamps. Tests set a ManualClock on OutsideServices to choose the day.
#include <cstdint>

namespace engine {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since 1970-01-01 00:00 UTC.
  virtual int64_t NowUnixMilliseconds() const = 0;
};

class SystemClock final : public Clock {
 public:
  int64_t NowUnixMilliseconds() const override;
};

// A clock that moves only when told.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(int64_t unixMilliseconds = 0) : _now(unixMilliseconds) {}
  int64_t NowUnixMilliseconds() const override { return _now; }
  void Set(int64_t unixMilliseconds) { _now = unixMilliseconds; }
  void Advance(int64_t milliseconds) { _now += milliseconds; }

 private:
  int64_t _now;
};

}  // namespace engine
