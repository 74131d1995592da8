/*
 * Gives each state a readable name; a value outside the enum yields "Unknown".
 */
#include "game/states.h"

const char* StateName(States s) {
  switch (s) {
    case States::None: return "None";
    case States::Home: return "Home";
    case States::Playing: return "Playing";
    case States::Lose: return "Lose";
    case States::Win: return "Win";
  }
  return "Unknown";
}
