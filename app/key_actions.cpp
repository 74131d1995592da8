/*
 * Turns a key press into a click on one of the game's own buttons, or into a change of the quit
 * question. Submit and Back look at the quit question first, then at a visible advert, and only
 * then at the game's state. Apart from the cached pause menu, the only state kept here is the pair
 * of quit flags, which AnswerQuit settles.
 */
#include "key_actions.h"

#include "engine/input/stick_input.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"
#include "game/game.h"
#include "game/services_calls.h"
#include "ui/menus.h"

KeyActions::KeyActions(engine::World& world) : _world(world) {}

void KeyActions::Steer(engine::Vec2 direction) { _world.GetSystem<engine::StickInput>().Set(direction); }

// Looks the menu up on first use and again whenever _pause is empty; null without a Game or such a
// menu.
MenuHalfTime* KeyActions::PauseMenu() {
  if (!_pause)
    if (Game* game = QVBehaviour::game()) _pause = game->Owner().GetComponentInChildren<MenuHalfTime>(true);
  return _pause.Get();
}

bool KeyActions::Paused() {
  MenuHalfTime* pause = PauseMenu();
  return pause && pause->Owner().ActiveInHierarchy();
}

// Accepts null, so callers can pass on a button they failed to find.
bool KeyActions::Pressable(engine::Button* button) const {
  return button && button->IsInteractable() && _world.GetSystem<engine::UiSystem>().ReachablePoint(*button);
}

engine::Button* KeyActions::MainButton() {
  Game* game = QVBehaviour::game();
  if (!game) return nullptr;
  engine::Button* button = nullptr;
  switch (game->state()) {
    case States::Home:
      if (MenuHome* m = game->menuHome.Get()) button = m->bPlay.Get();
      break;
    case States::Playing:
      // The state is still Playing under the pause menu, so this test decides between CONTINUE and
      // the power button. Paused() being true also guarantees that PauseMenu() is not null.
      if (Paused()) {
        button = PauseMenu()->bContinue.Get();
      } else if (MenuGame* m = game->menuGame.Get()) {
        button = m->bPower.Get();
      }
      break;
    case States::Lose:
      if (MenuLose* m = game->menuLose.Get()) button = m->bRetry.Get();
      break;
    case States::Win:
      if (MenuWin* m = game->menuWin.Get()) button = m->bNext.Get();
      break;
    case States::None:
      break;
  }
  return Pressable(button) ? button : nullptr;
}

bool KeyActions::Submit() {
  if (_quitAsked) {
    AnswerQuit(true);
    return true;
  }
  if (game_services::IsInterstitialOrRewardedVisible()) return false;
  engine::Button* button = MainButton();
  return button && button->Click();
}

void KeyActions::Back() {
  if (_quitAsked) {
    AnswerQuit(false);
    return;
  }
  if (game_services::IsInterstitialOrRewardedVisible()) return;
  Game* game = QVBehaviour::game();
  // A missing Game asks as well, so the program can be left even then.
  if (!game || game->state() != States::Playing) {
    _quitAsked = true;
    return;
  }
  MenuHalfTime* pause = PauseMenu();
  if (!pause) return;
  if (!Paused()) {
    pause->Display();
    return;
  }
  // Closing goes the way of CONTINUE (which may offer an interstitial first).
  engine::Button* resume = pause->bContinue.Get();
  if (Pressable(resume)) {
    resume->Click();
  } else {
    // With CONTINUE covered, disabled or absent, the menu is hidden directly, so Back can still
    // close it.
    pause->Hide();
  }
}

// Without an open question this does nothing, so a stray answer cannot confirm quitting.
void KeyActions::AnswerQuit(bool quit) {
  if (!_quitAsked) return;
  _quitAsked = false;
  _quitConfirmed = quit;
}
