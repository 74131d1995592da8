#pragma once
// PanRecognizer: a one-finger drag.
//
// Follows one pointer at a time: the first pointer that goes down while the
// recogniser is idle. Other pointers are ignored until that one is released or
// cancelled (no pinch or two-finger pan here).
//
// Sequence of one touch, each step reported through onStateChanged:
//   Began      once, when the pointer goes down (threshold 0) or on the first
//              move that takes it farther than the threshold from where it
//              went down
//   Executing  once in every later frame while the pointer is held, at the end
//              of the frame's events: with the movement since the previous
//              report, or with a zero delta when it stood still (a held finger
//              keeps steering). Several moves in one frame make one report.
//   Ended      when the pointer is released (at the release position) or
//              cancelled (at its last known position, WasCancelled() true)
// A touch released before it passes the threshold reports nothing and the
// state stays Possible.
//
// Values (screen pixels, origin bottom-left, y up; see screen.h) are those of
// the latest report and keep their reading after Ended until the next touch
// begins. The deltas reported by one touch add up to its displacement. To
// compare distances across screens, convert them with
// Screen::ToReferencePixels (d * 2688 / screen height).
#include <cstdint>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/input/gesture_recognizer.h"

namespace engine {

class PanRecognizer : public GestureRecognizer {
 public:
  // `thresholdPixels`: see SetThreshold.
  explicit PanRecognizer(float thresholdPixels = 0.0f);

  // Movement in screen pixels from the down position that must be exceeded
  // before the pan begins. 0 begins at once, on the touch itself. A negative
  // or non-finite value reads as 0. A change applies from the next event.
  float Threshold() const { return _threshold; }
  void SetThreshold(float pixels);

  GestureState State() const { return _state; }
  // Began or Executing: a pan is under way.
  bool InProgress() const { return _state == GestureState::Began || _state == GestureState::Executing; }
  // The latest pan ended by a cancel (or by disabling) rather than a release.
  bool WasCancelled() const { return _cancelled; }
  // Id of the pointer followed by the latest pan.
  int64_t PointerId() const { return _pointerId; }

  // The pointer's position at the latest report.
  Vec2 FocusPoint() const { return _focus; }
  // Change of the focus point since the previous report of this pan; for
  // Began, since the pointer went down (zero with threshold 0).
  Vec2 Delta() const { return _delta; }
  // FocusPoint() - StartPoint(): the displacement since the touch began.
  Vec2 Displacement() const { return _focus - _start; }
  // Where the pointer went down.
  Vec2 StartPoint() const { return _start; }
  // Where the pan began: StartPoint() with threshold 0, else the first point
  // past the threshold.
  Vec2 BeganPoint() const { return _began; }

  // Raised for Began, each Executing update and Ended; read the values from
  // the recogniser passed in. Handlers run in the input phase of the frame.
  Event<PanRecognizer&> onStateChanged;

 protected:
  void HandlePointer(const PointerEvent& event) override;
  void OnFrame() override;
  void CancelGesture() override;
  void ResetSilently() override;

 private:
  void Report(GestureState state, Vec2 position, Vec2 previous);
  void Finish(Vec2 position, bool cancelled);

  float _threshold = 0.0f;
  GestureState _state = GestureState::Possible;
  bool _tracking = false;  // a followed pointer is down
  bool _cancelled = false;
  int64_t _pointerId = -1;
  bool _reportedThisFrame = false;
  Vec2 _down{0.0f};    // down position of the followed pointer
  Vec2 _latest{0.0f};  // its latest position, reported at the end of the frame
  Vec2 _start{0.0f};
  Vec2 _began{0.0f};
  Vec2 _focus{0.0f};
  Vec2 _delta{0.0f};
};

}  // namespace engine
