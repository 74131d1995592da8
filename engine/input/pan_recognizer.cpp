#include "engine/input/pan_recognizer.h"

#include <cmath>

namespace engine {

PanRecognizer::PanRecognizer(float thresholdPixels) { SetThreshold(thresholdPixels); }

void PanRecognizer::SetThreshold(float pixels) { _threshold = std::isfinite(pixels) && pixels > 0.0f ? pixels : 0.0f; }

void PanRecognizer::HandlePointer(const PointerEvent& e) {
  if (_tracking && e.id != _pointerId) return;  // one pointer at a time
  switch (e.phase) {
    case PointerPhase::Down:
      // The same pointer going down again means its release was lost.
      if (_tracking) {
        CancelGesture();
        if (!Enabled()) return;  // its end handler switched the recogniser off
      }
      _tracking = true;
      _pointerId = e.id;
      _down = _latest = e.position;
      _state = GestureState::Possible;
      if (_threshold <= 0.0f) Report(GestureState::Began, e.position, e.position);
      return;
    case PointerPhase::Move:
      if (!_tracking) return;
      _latest = e.position;
      if (_state == GestureState::Possible && glm::length(e.position - _down) > _threshold)
        Report(GestureState::Began, e.position, _down);
      return;
    case PointerPhase::Up:
      if (!_tracking) return;
      _tracking = false;
      if (InProgress()) Finish(e.position, false);
      return;
    case PointerPhase::Cancel:
      if (!_tracking) return;
      CancelGesture();
      return;
  }
}

void PanRecognizer::OnFrame() {
  // Moved or not, a held pan reports once a frame; the frame it began in
  // reports again only if the pointer moved on after the beginning.
  if (_tracking && InProgress() && (!_reportedThisFrame || _latest != _focus))
    Report(GestureState::Executing, _latest, _focus);
  _reportedThisFrame = false;
}

void PanRecognizer::CancelGesture() {
  if (!_tracking && !InProgress()) return;
  _tracking = false;
  if (InProgress()) Finish(_latest, true);
}

void PanRecognizer::ResetSilently() {
  _tracking = false;
  if (InProgress()) _state = GestureState::Possible;
}

void PanRecognizer::Finish(Vec2 position, bool cancelled) {
  _cancelled = cancelled;
  Report(GestureState::Ended, position, _focus);
}

void PanRecognizer::Report(GestureState state, Vec2 position, Vec2 previous) {
  if (state == GestureState::Began) {
    _start = _down;
    _began = position;
    _cancelled = false;
  }
  _state = state;
  _reportedThisFrame = true;
  _delta = position - previous;
  _focus = position;
  // Last statement: handlers may disable, remove or re-arm this recogniser.
  onStateChanged.Invoke(*this);
}

}  // namespace engine
