/*
 * Turns SDL events into steering state and immediate actions. Steering keys and the left stick
 * merely change _held and _stickRaw, which Direction() merges when Update() runs. Submit and Back
 * reach KeyActions from inside HandleEvent(), while a fullscreen toggle goes back to the caller as
 * the return value. Events handled before Update() therefore count in that frame's steering.
 */
#include "desktop/keyboard_gamepad_input.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "key_actions.h"

namespace {

// Directions of the steering keys, by key position.
engine::Vec2 KeyDirection(SDL_Scancode key) {
  switch (key) {
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_W: return {0, 1};
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_S: return {0, -1};
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_A: return {-1, 0};
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_D: return {1, 0};
    default: return {0, 0};
  }
}

// Raw values run from -32768 to 32767, so the lowest lands just under -1 and needs the clamp.
float AxisValue(Sint16 raw) { return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f); }

}  // namespace

KeyboardGamepadInput::KeyboardGamepadInput(KeyActions& actions) : _actions(actions) {}

KeyboardGamepadInput::~KeyboardGamepadInput() {
  for (auto& [id, controller] : _controllers) SDL_GameControllerClose(controller);
}

KeyboardGamepadInput::Request KeyboardGamepadInput::HandleEvent(const SDL_Event& e) {
  Request request = Request::None;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      OnKey(e.key, request);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) _held.clear();
      break;
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
        // Keyed by instance id because the removal event carries that id, whereas `which` in the
        // added event is a device index.
        _controllers[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))] = c;
        const char* name = SDL_GameControllerName(c);
        engine::log::Info(std::string("input: game controller '") + (name ? name : "?") + "' connected");
      } else {
        engine::log::Warning(std::string("input: cannot open a game controller: ") + SDL_GetError());
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (auto it = _controllers.find(e.cdevice.which); it != _controllers.end()) {
        SDL_GameControllerClose(it->second);
        _controllers.erase(it);
      }
      // Otherwise the last tilt could go on steering after its controller has gone.
      _stickRaw = engine::Vec2(0.0f);
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) _stickRaw.x = AxisValue(e.caxis.value);
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) _stickRaw.y = -AxisValue(e.caxis.value);  // SDL's y points down
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      OnButton(e.cbutton);
      break;
    default:
      break;
  }
  return request;
}

void KeyboardGamepadInput::OnKey(const SDL_KeyboardEvent& key, Request& request) {
  const SDL_Scancode code = key.keysym.scancode;
  // A non-zero direction marks a steering key. These keys need their releases too, so they are
  // dealt with before the test below drops everything but fresh presses; a repeated press changes
  // nothing in a set.
  if (KeyDirection(code) != engine::Vec2(0.0f)) {
    if (key.type == SDL_KEYDOWN) {
      _held.insert(code);
    } else {
      _held.erase(code);
    }
    return;
  }
  if (key.type != SDL_KEYDOWN || key.repeat) return;
  const bool enter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
  // Tested before plain Enter, so that Alt+Enter does not also submit.
  if (code == SDL_SCANCODE_F11 || (enter && (key.keysym.mod & KMOD_ALT))) {
    request = Request::ToggleFullscreen;
  } else if (enter || code == SDL_SCANCODE_SPACE) {
    _actions.Submit();
  } else if (code == SDL_SCANCODE_ESCAPE) {
    _actions.Back();
  }
}

void KeyboardGamepadInput::OnButton(const SDL_ControllerButtonEvent& button) {
  switch (button.button) {
    case SDL_CONTROLLER_BUTTON_A: _actions.Submit(); break;
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_START: _actions.Back(); break;
    default: break;
  }
}

engine::Vec2 KeyboardGamepadInput::Direction() const {
  engine::Vec2 keys(0.0f);
  // Opposite keys cancel out: Left and Right held together give no sideways steering.
  for (SDL_Scancode code : _held) keys += KeyDirection(code);
  // Up and W held together are one up, not two.
  keys = glm::clamp(keys, engine::Vec2(-1.0f), engine::Vec2(1.0f));
  engine::Vec2 stick(0.0f);
  // Travel is rescaled to start from zero at the dead zone's edge, without a jump: a tilt of 0.25
  // gives 0, 0.625 gives 0.5 and 1 gives 1. The test also keeps a centred stick from dividing by
  // zero, and the minimum caps diagonals longer than 1.
  if (const float tilt = glm::length(_stickRaw); tilt > STICK_DEAD_ZONE)
    stick = _stickRaw / tilt * std::min(1.0f, (tilt - STICK_DEAD_ZONE) / (1.0f - STICK_DEAD_ZONE));
  const engine::Vec2 sum = keys + stick;
  const float length = glm::length(sum);
  // Up and Right sum to a length of 1.41 and shrink to about 0.71 each; shorter sums stay as they
  // are, so a half tilt steers by half.
  return length > 1.0f ? sum / length : sum;
}

void KeyboardGamepadInput::Update() { _actions.Steer(Direction()); }
