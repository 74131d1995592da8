/*
 * Turns a pointer phase into a word for messages, or "?" for a value outside the enum.
 */
#include "engine/input/pointer_event.h"

namespace engine {

const char* ToString(PointerPhase phase) {
  switch (phase) {
    case PointerPhase::Down: return "Down";
    case PointerPhase::Move: return "Move";
    case PointerPhase::Up: return "Up";
    case PointerPhase::Cancel: return "Cancel";
  }
  return "?";
}

}  // namespace engine
