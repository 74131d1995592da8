#pragma once
// KeyboardGamepadInput: the desktop's keyboard and game controllers, turned
// into KeyActions.
//
//   arrows, WASD, left stick     steer (WASD by key position, so the keys sit
//                                under the same fingers on every layout)
//   Enter, Space, A              Submit
//   Esc, B, Start                Back
//   F11, Alt+Enter               a fullscreen toggle, returned to the window
//
// Held keys and the stick add up to one direction, sent once per frame by
// Update(). Losing the window's focus lets go of every key (their releases
// would go elsewhere). Key repeats press nothing again. Controllers are opened
// as SDL reports them and closed when they go.
#include <SDL.h>

#include <map>
#include <set>

#include "engine/core/math.h"

class KeyActions;

class KeyboardGamepadInput {
 public:
  // Stick travel below this share of full tilt reads as the centre (worn
  // sticks rest a little off it).
  static constexpr float STICK_DEAD_ZONE = 0.25f;

  enum class Request { None, ToggleFullscreen };

  explicit KeyboardGamepadInput(KeyActions& actions);
  ~KeyboardGamepadInput();
  KeyboardGamepadInput(const KeyboardGamepadInput&) = delete;
  KeyboardGamepadInput& operator=(const KeyboardGamepadInput&) = delete;

  // One SDL event; events it does not know are ignored.
  Request HandleEvent(const SDL_Event& event);
  // Sends the steering direction of the keys and sticks (call once a frame).
  void Update();
  // Held keys plus the stick, in the unit disc (x right, y up).
  engine::Vec2 Direction() const;

 private:
  void OnKey(const SDL_KeyboardEvent& key, Request& request);
  void OnButton(const SDL_ControllerButtonEvent& button);

  KeyActions& _actions;
  std::set<SDL_Scancode> _held;
  engine::Vec2 _stickRaw{0.0f};  // left stick, -1..1 per axis, y up
  std::map<SDL_JoystickID, SDL_GameController*> _controllers;
};
