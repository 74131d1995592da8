#pragma once
// Base of the gesture recognisers a GestureDispatcher feeds with pointer events.
//
// A recogniser is a plain object shared between the code that reads it and the
// dispatcher it is registered with (std::shared_ptr). Its state-change
// callbacks run inside the dispatcher's delivery, in the input phase of the
// frame (World::Step, phase 1), on the main thread.
#include "engine/input/pointer_event.h"

namespace engine {

// Where a continuous gesture stands. A gesture that never passes its
// recognition test stays Possible and reports nothing.
enum class GestureState {
  Possible,   // waiting: no pointer, or a pointer that has not passed the threshold yet
  Began,      // recognised, reported once per gesture
  Executing,  // under way, reported once per frame while the pointer is held (moved or not)
  Ended,      // finished (released or cancelled), reported once; values keep their last reading
};

const char* ToString(GestureState state);

class GestureRecognizer {
 public:
  GestureRecognizer() = default;
  virtual ~GestureRecognizer() = default;
  GestureRecognizer(const GestureRecognizer&) = delete;
  GestureRecognizer& operator=(const GestureRecognizer&) = delete;

  // A disabled recogniser ignores pointer events. Disabling it during a
  // gesture cancels the gesture (which reports its end).
  bool Enabled() const { return _enabled; }
  void SetEnabled(bool enabled);

 protected:
  friend class GestureDispatcher;
  // One event, in the order they were queued.
  virtual void HandlePointer(const PointerEvent& event) = 0;
  // Once per frame, after that frame's events (also in a frame without any):
  // where a held pointer reports even when it did not move, as a phone's
  // touch input reports every held finger every frame.
  virtual void OnFrame() {}
  // Ends a gesture in progress as cancelled (reports it); nothing when idle.
  virtual void CancelGesture() {}
  // Forgets any gesture in progress without reporting: the recogniser was
  // removed from its dispatcher, whose owner may be tearing down.
  virtual void ResetSilently() {}

 private:
  bool _enabled = true;
};

}  // namespace engine
