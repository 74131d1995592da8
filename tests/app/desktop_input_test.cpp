// The desktop's keyboard and game controllers, fed SDL events as SDL hands
// them over, playing the whole game.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "desktop/keyboard_gamepad_input.h"
#include "engine/input/stick_input.h"
#include "herd/dino.h"
#include "key_actions.h"
#include "whole_game.h"

using app_test::WholeGame;
using engine::Vec2;
using Request = KeyboardGamepadInput::Request;

namespace {

// Builds a key event from a zeroed SDL_Event. Only the scancode and the modifiers of the keysym
// are filled in; its key code stays 0, so these tests identify keys by scancode alone.
SDL_Event Key(SDL_Scancode code, bool down, Uint16 mod = KMOD_NONE, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.type = e.type;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = code;
  e.key.keysym.mod = mod;
  return e;
}

// SDL axis values run from -32768 to 32767; the controller's instance id stays 0.
SDL_Event Axis(SDL_GameControllerAxis axis, Sint16 value) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.axis = static_cast<Uint8>(axis);
  e.caxis.value = value;
  return e;
}

// A press without a matching release; the tests below never send a button-up event.
SDL_Event Button(SDL_GameControllerButton button) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERBUTTONDOWN;
  e.cbutton.button = static_cast<Uint8>(button);
  e.cbutton.state = SDL_PRESSED;
  return e;
}

void ExpectDirection(const KeyboardGamepadInput& in, Vec2 expected, const char* what) {
  EXPECT_NEAR(in.Direction().x, expected.x, 1e-4f) << what;
  EXPECT_NEAR(in.Direction().y, expected.y, 1e-4f) << what;
}

// The member order matters: keys is built from g.world and in from keys, and members are
// constructed in the order of declaration. Destruction runs the other way, so the world goes last.
struct Devices {
  WholeGame g;
  KeyActions keys{g.world};
  KeyboardGamepadInput in{keys};
  Request Send(const SDL_Event& e) { return in.HandleEvent(e); }
};

}  // namespace

TEST(DesktopInput, ArrowsWasdAndTheLeftStickMakeOneDirection) {
  Devices d;
  const float diagonal = std::sqrt(0.5f);
  d.Send(Key(SDL_SCANCODE_RIGHT, true));
  ExpectDirection(d.in, {1, 0}, "right");
  // Two perpendicular keys give sqrt(0.5), about 0.707, on each axis, so the vector keeps length
  // 1.
  d.Send(Key(SDL_SCANCODE_W, true));
  ExpectDirection(d.in, {diagonal, diagonal}, "right and up, no faster than one key");
  d.Send(Key(SDL_SCANCODE_UP, true));
  ExpectDirection(d.in, {diagonal, diagonal}, "up by two keys is one up");
  d.Send(Key(SDL_SCANCODE_S, true));
  // W and Up each hold the upward direction by themselves, so both must be released before S alone
  // decides the vertical axis.
  d.Send(Key(SDL_SCANCODE_W, false));
  d.Send(Key(SDL_SCANCODE_UP, false));
  ExpectDirection(d.in, {diagonal, -diagonal}, "right and down");
  // Right and S are still down here and no key-up follows, so the focus event alone has to clear
  // them.
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  d.Send(focus);
  ExpectDirection(d.in, {0, 0}, "keys let go with the focus");

  d.Send(Axis(SDL_CONTROLLER_AXIS_LEFTY, 32767));
  ExpectDirection(d.in, {0, -1}, "stick pulled down: SDL's y points down");
  // 5000 of 32767 is about 15 percent of the full deflection, and still has to read as zero.
  d.Send(Axis(SDL_CONTROLLER_AXIS_LEFTY, 5000));
  ExpectDirection(d.in, {0, 0}, "inside the dead zone");
  // The vertical axis is put back to 0 first, so that the next expectation tests the horizontal
  // one alone.
  d.Send(Axis(SDL_CONTROLLER_AXIS_LEFTY, 0));
  d.Send(Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768));
  ExpectDirection(d.in, {-1, 0}, "stick left");

  // The events above changed only what Direction() returns; Update() is the step that hands it to
  // the game's StickInput.
  d.in.Update();
  EXPECT_EQ(d.g.world.GetSystem<engine::StickInput>().Pending(), d.in.Direction()) << "sent to the game";
}

TEST(DesktopInput, HoldingAnArrowTurnsTheLeaderAtItsRotationSpeed) {
  Devices d;
  d.Send(Key(SDL_SCANCODE_RETURN, true));
  ASSERT_EQ(d.g.game().state(), States::Playing) << "Enter pressed PLAY";
  d.g.Frames(2);
  ASSERT_TRUE(d.g.leader());
  const float start = d.g.Yaw();
  ASSERT_NEAR(start, 0.0f, 1e-3f);

  d.Send(Key(SDL_SCANCODE_RIGHT, true));
  const float perFrame = Dino::ROTATION_SPEED * app_test::kFrame;
  for (int frame = 1; frame <= 30; ++frame) {
    // The direction is passed on before the frame runs, so the very first frame already turns the
    // leader by one step.
    d.in.Update();
    d.g.Frames(1);
    // The yaw grows by one step a frame from 0 and stops at 90 degrees, the heading for right.
    EXPECT_NEAR(d.g.Yaw(), std::min(frame * perFrame, 90.0f), 0.05f) << "frame " << frame << " of a held key";
  }
  d.Send(Key(SDL_SCANCODE_RIGHT, false));
  d.Send(Key(SDL_SCANCODE_UP, true));
  d.in.Update();
  d.g.Frames(1);
  // This expects the loop to have ended at the full 90 degrees, which takes a step of at least 3
  // degrees over its 30 frames. Up leads back towards 0, so one frame takes off one step.
  EXPECT_NEAR(d.g.Yaw(), 90.0f - perFrame, 0.05f) << "up turns back the other way";
}

TEST(DesktopInput, EnterSpaceAndAPressEscBAndStartGoBackF11AndAltEnterToggleFullscreen) {
  Devices d;
  EXPECT_EQ(d.Send(Key(SDL_SCANCODE_RETURN, true, KMOD_LALT)), Request::ToggleFullscreen);
  EXPECT_EQ(d.Send(Key(SDL_SCANCODE_F11, true)), Request::ToggleFullscreen);
  EXPECT_EQ(d.Send(Key(SDL_SCANCODE_F11, true, KMOD_NONE, true)), Request::None) << "a key repeat";
  EXPECT_EQ(d.g.game().state(), States::Home) << "Alt+Enter is not Enter";

  d.Send(Key(SDL_SCANCODE_ESCAPE, true));
  EXPECT_TRUE(d.keys.QuitAsked());
  // B acts as Back, like Esc, so it withdraws the question that Esc raised.
  d.Send(Button(SDL_CONTROLLER_BUTTON_B));
  EXPECT_FALSE(d.keys.QuitAsked());

  d.Send(Button(SDL_CONTROLLER_BUTTON_A));
  EXPECT_EQ(d.g.game().state(), States::Playing) << "A pressed PLAY";
  d.g.Frames(1);
  d.Send(Button(SDL_CONTROLLER_BUTTON_START));
  EXPECT_TRUE(d.g.PauseShown());
  d.g.Frames(1);
  d.Send(Key(SDL_SCANCODE_ESCAPE, true));
  EXPECT_FALSE(d.g.PauseShown());
  // Only the repeat flag differs from the Esc press before it, which closed the pause menu; a
  // repeat treated as a new press would open it again.
  d.Send(Key(SDL_SCANCODE_ESCAPE, true, KMOD_NONE, true));
  EXPECT_FALSE(d.g.PauseShown()) << "holding Esc does not pause again";

  d.g.game().state(States::Lose);
  // The state was set directly, so a frame has to run before Space for the lose screen to start
  // and bind its button.
  d.g.Frames(1);
  d.Send(Key(SDL_SCANCODE_SPACE, true));
  EXPECT_EQ(d.g.game().state(), States::Home) << "Space pressed RETRY";
}
