#pragma once
// Routines: C++20 coroutines that wait across frames.
//
//   Routine Blink() {
//     for (;;) { Toggle(); co_await WaitSeconds{0.5f}; }
//   }
//   StartRoutine(Blink());
//
// A routine belongs to the component that started it and is destroyed, wherever
// it is suspended, when that component's object is deactivated or destroyed.
// Write routines as member functions or as lambdas without captures whose
// parameters are taken by value (a capturing lambda's captures die with the
// lambda object, before the routine resumes).
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

enum class WaitKind { None, NextFrame, GameSeconds, RealSeconds, Until };

struct WaitRequest {
  WaitKind kind = WaitKind::None;
  float seconds = 0.0f;
  std::function<bool()> until;
};

class Routine {
 public:
  struct promise_type {
    WaitRequest wait;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : _h(h) {}
  Routine(Routine&& o) noexcept : _h(std::exchange(o._h, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (_h) _h.destroy();
      _h = std::exchange(o._h, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (_h) _h.destroy();
  }

  bool Valid() const { return static_cast<bool>(_h); }
  bool Done() const { return !_h || _h.done(); }
  // Runs until the next wait or the end; returns what it waits for.
  const WaitRequest& Resume() {
    _h.promise().wait = {};
    _h.resume();
    return _h.promise().wait;
  }

 private:
  Handle _h;
};

namespace detail {
struct WaitAwaiter {
  WaitRequest request;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept { h.promise().wait = std::move(request); }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Waits `seconds` of game time (frozen while the time scale is 0).
struct WaitSeconds {
  float seconds;
  detail::WaitAwaiter operator co_await() const { return {{WaitKind::GameSeconds, seconds, {}}}; }
};
// Waits `seconds` of real time, whatever the time scale.
struct WaitSecondsRealtime {
  float seconds;
  detail::WaitAwaiter operator co_await() const { return {{WaitKind::RealSeconds, seconds, {}}}; }
};
// Resumes on the next frame.
struct NextFrame {
  detail::WaitAwaiter operator co_await() const { return {{WaitKind::NextFrame, 0.0f, {}}}; }
};
// Resumes on the first frame where `predicate` is true (tested once per frame).
struct WaitUntil {
  std::function<bool()> predicate;
  detail::WaitAwaiter operator co_await() const { return {{WaitKind::Until, 0.0f, predicate}}; }
};

}  // namespace engine
