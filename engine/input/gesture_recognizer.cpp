/*
 * Gives gesture states printable names and lets a recogniser be switched off mid-gesture.
 */
#include "engine/input/gesture_recognizer.h"

namespace engine {

const char* ToString(GestureState state) {
  switch (state) {
    case GestureState::Possible: return "Possible";
    case GestureState::Began: return "Began";
    case GestureState::Executing: return "Executing";
    case GestureState::Ended: return "Ended";
  }
  return "?";
}

void GestureRecognizer::SetEnabled(bool enabled) {
  if (enabled == _enabled) return;
  // Set before cancelling, so handlers of the reported end already read Enabled() as false.
  _enabled = enabled;
  if (!enabled) CancelGesture();
}

}  // namespace engine
