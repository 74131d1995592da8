// What the desktop's keys do in the whole game: the main button, the pause
// menu, the quit question, steering.
#include <gtest/gtest.h>

#include "engine/input/stick_input.h"
#include "engine/ui/button.h"
#include "key_actions.h"
#include "services/qv_manager.h"
#include "services/setting_manager.h"
#include "whole_game.h"

using app_test::WholeGame;

TEST(KeyActions, SubmitPressesTheShownScreensMainButton) {
  WholeGame g;
  KeyActions keys(g.world);
  ASSERT_EQ(g.game().state(), States::Home);
  EXPECT_EQ(keys.MainButton(), g.game().menuHome->bPlay.Get());
  EXPECT_TRUE(keys.Submit());
  EXPECT_EQ(g.game().state(), States::Playing) << "PLAY";
  g.Frames(2);

  // In a level the main button is the power: the player's leader runs faster.
  ASSERT_TRUE(g.leader());
  EXPECT_EQ(keys.MainButton(), g.game().menuGame->bPower.Get());
  const float speed = g.leader()->GetSpeed();
  EXPECT_TRUE(keys.Submit());
  g.Frames(1);
  EXPECT_GT(g.leader()->GetSpeed(), speed);
  EXPECT_EQ(keys.MainButton(), nullptr) << "the power button cools down";
  EXPECT_FALSE(keys.Submit());

  g.game().state(States::Lose);
  g.Frames(1);  // a menu binds its buttons in its start step
  EXPECT_EQ(keys.MainButton(), g.game().menuLose->bRetry.Get());
  EXPECT_TRUE(keys.Submit());
  EXPECT_EQ(g.game().state(), States::Home) << "RETRY";
}

TEST(KeyActions, SubmitLeavesACoveredButtonAlone) {
  WholeGame g;
  KeyActions keys(g.world);
  SettingManager* settings = QVBehaviour::qvManager()->settingManager();
  ASSERT_TRUE(settings);
  settings->Show();
  g.Frames(1);
  EXPECT_EQ(keys.MainButton(), nullptr) << "the settings panel lies over PLAY";
  EXPECT_FALSE(keys.Submit());
  EXPECT_EQ(g.game().state(), States::Home);
}

TEST(KeyActions, BackPausesALevelAndResumesItAndAsksBeforeQuittingElsewhere) {
  WholeGame g;
  KeyActions keys(g.world);
  g.game().state(States::Playing);
  g.Frames(1);
  keys.Back();
  EXPECT_TRUE(g.PauseShown());
  EXPECT_EQ(g.world.GetTime().TimeScale(), 0.0f) << "the game freezes";
  EXPECT_FALSE(keys.QuitAsked());
  g.Frames(1);
  keys.Back();
  EXPECT_FALSE(g.PauseShown());
  EXPECT_EQ(g.world.GetTime().TimeScale(), 1.0f);
  keys.Back();
  g.Frames(1);
  EXPECT_TRUE(keys.Submit()) << "CONTINUE is the pause menu's main button";
  EXPECT_FALSE(g.PauseShown());

  // Home: a question first; Back again, or no, stays.
  g.game().state(States::Home);
  keys.Back();
  EXPECT_TRUE(keys.QuitAsked());
  keys.Back();
  EXPECT_FALSE(keys.QuitAsked());
  EXPECT_FALSE(keys.QuitConfirmed());
  keys.Back();
  keys.AnswerQuit(false);
  EXPECT_FALSE(keys.QuitAsked() || keys.QuitConfirmed());
  keys.Back();
  EXPECT_TRUE(keys.Submit());
  EXPECT_TRUE(keys.QuitConfirmed());
  EXPECT_EQ(g.game().state(), States::Home) << "the answer did not press PLAY";
}
