#pragma once
// KeyActions: what the desktop's keys and game-controller buttons do in the
// game, apart from the devices themselves (app/desktop turns SDL events into
// these calls; tests call them directly).
//
//   Steer(direction)  arrows, WASD, the left stick: the world's StickInput,
//                     which the on-screen joystick forwards like a finger
//   Submit()          Enter, Space, the A button: presses the main button of
//                     what is shown: PLAY, NEXT, RETRY, CONTINUE on the pause
//                     menu, the power button in a level
//   Back()            Esc, the B and Start buttons: in a level opens the pause
//                     menu and closes it again (as CONTINUE does); elsewhere
//                     asks before quitting
//
// A button is pressed only when the player could tap it: active, interactable
// and not covered by another widget (a settings panel or a dialog over the
// home screen takes the key away from PLAY). While a full-screen advert shows,
// Submit and Back do nothing. While the quit question is open, Submit answers
// yes and Back answers no; the desktop draws the question and quits once
// QuitConfirmed().
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace engine {
class Button;
class World;
}  // namespace engine
class MenuHalfTime;

class KeyActions {
 public:
  explicit KeyActions(engine::World& world);

  // Screen direction (x right, y up), in the unit disc; zero lets go.
  void Steer(engine::Vec2 direction);
  // Whether a button was pressed (or the quit question answered).
  bool Submit();
  void Back();

  bool QuitAsked() const { return _quitAsked; }
  void AnswerQuit(bool quit);
  bool QuitConfirmed() const { return _quitConfirmed; }

  // The button Submit would press now, or null (none shown, or covered).
  engine::Button* MainButton();
  // The pause menu is open.
  bool Paused();

 private:
  MenuHalfTime* PauseMenu();
  bool Pressable(engine::Button* button) const;

  engine::World& _world;
  engine::Ref<MenuHalfTime> _pause;
  bool _quitAsked = false;
  bool _quitConfirmed = false;
};
