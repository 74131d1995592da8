// The level menus over the real menu data: buttons that leave a screen act once
// the interstitial is done (at once without the services layer), the win pages,
// the power button, and what showing a menu does to physics and time.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../services/ads_fixture.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "game/game.h"
#include "game/player.h"
#include "herd/dino_leader.h"
#include "powers/power_datas.h"
#include "ui/menus.h"
#include "ui_fixture.h"

using ui_test::GameRoot;
using ui_test::Standalone;

namespace {

// The game root built inside a launch of the services layer whose interstitials
// show for 2 s (1 s before they can be skipped) with no pacing between them.
struct NoPacing {
  NoPacing() { launch.ads().delayInterstitialOverride = 0; }  // before the first frame reads it
  ads_test::AdsLaunch launch;
};
struct WithAds : NoPacing {
  WithAds() : scene(launch.world) {
    EXPECT_TRUE(launch.UntilReady(engine::AdFormat::Interstitial));
    launch.ads().ShowInterstitial();  // spends the run's first-request refusal
  }
  size_t Shows() { return launch.mediation().Received().shows.size(); }
  GameRoot scene;
};

// Counts the state changes to `s`.
struct StateCounter {
  StateCounter(Game& g, States s) {
    auto n = count;
    g.onStateChange.Subscribe([n, s](States v) {
      if (v == s) ++*n;
    });
  }
  std::shared_ptr<int> count = std::make_shared<int>(0);
};

}  // namespace

// ---- home ----

TEST(MenuHome, PlayPressedTwiceBeforeTheInterstitialReturnsStartsTheLevelOnce) {
  {
    SCOPED_TRACE("without the services layer");
    Standalone f;
    ASSERT_EQ(f.scene.game->state(), States::Home);
    StateCounter playing(*f.scene.game, States::Playing);
    engine::Button* play = f.scene.Menu<MenuHome>("MenuHome")->bPlay.Get();
    ASSERT_TRUE(play);
    play->Click();
    play->Click();
    f.scene.Frames(3);
    EXPECT_EQ(f.scene.game->state(), States::Playing);
    EXPECT_EQ(*playing.count, 1);
  }
  {
    SCOPED_TRACE("with a 2 s interstitial");
    WithAds f;
    ASSERT_EQ(f.scene.game->state(), States::Home);
    StateCounter playing(*f.scene.game, States::Playing);
    engine::Button* play = f.scene.Menu<MenuHome>("MenuHome")->bPlay.Get();
    ASSERT_TRUE(play);
    play->Click();
    EXPECT_EQ(f.Shows(), 1u);
    EXPECT_EQ(f.scene.game->state(), States::Home) << "play waits for the advert";
    // The layer refuses a second request while one is in progress and runs its
    // action at once; the advert's own action then finds the level started.
    f.scene.Frames(1);
    play = f.scene.Menu<MenuHome>("MenuHome")->bPlay.Get();
    ASSERT_TRUE(play);
    play->Click();
    ASSERT_TRUE(f.launch.Until([&] { return !f.launch.ads().IsInterstitialOrRewardedVisible(); }));
    f.launch.Seconds(0.5);
    EXPECT_EQ(f.scene.game->state(), States::Playing);
    EXPECT_EQ(*playing.count, 1);
    EXPECT_EQ(f.Shows(), 1u);
  }
}

TEST(MenuHome, LeadersPassThroughEachOtherExactlyWhileTheHomeMenuIsShown) {
  Standalone f;
  auto& physics = f.world->GetSystem<engine::PhysicsWorld>();
  MenuHome* home = f.scene.Menu<MenuHome>("MenuHome");
  ASSERT_TRUE(home);
  const std::vector<std::pair<States, bool>> steps = {
      {States::Home, true}, {States::Playing, false}, {States::Lose, false}, {States::Home, true}, {States::Win, false}};
  for (const auto& [state, ignored] : steps) {
    SCOPED_TRACE(StateName(state));
    f.scene.game->state(state);
    EXPECT_EQ(home->Owner().ActiveInHierarchy(), ignored);
    EXPECT_EQ(physics.GetIgnoreLayerCollision(9, 9), ignored);
    EXPECT_FALSE(physics.GetIgnoreLayerCollision(9, 10)) << "only leaders against leaders";
  }
}

TEST(MenuHome, UpdateBiomeSwitchesTheBiomeAndRebuildsTheLevelAtOnce) {
  Standalone f;
  engine::SceneObject* trash = f.scene.Object("Trash");
  ASSERT_TRUE(trash);
  engine::Ref<engine::SceneObject> leftover(f.world->CreateObject("Leftover", trash));
  f.scene.Menu<MenuHome>("MenuHome")->UpdateBiome(1);
  EXPECT_EQ(f.scene.game->biome, 1);
  EXPECT_EQ(f.scene.game->state(), States::Home) << "the state stays";
  f.scene.Frames(1);
  EXPECT_FALSE(leftover) << "the rebuild empties the trash";
}

TEST(MenuHome, DisplayCustomSwapsTheCharacterSelectionAndTheBonusOffer) {
  Standalone f;
  MenuHome* home = f.scene.Menu<MenuHome>("MenuHome");
  home->DisplayCustom(true);  // neither set: nothing to show, nothing breaks
  home->DisplayCustom(false);

  auto* custom = f.world->CreateObject("Custom", &home->Owner())->AddComponent<AMenu>();
  auto* bonus = f.world->CreateObject("Bonus", &home->Owner())->AddComponent<AMenu>();
  home->customMenu = custom;
  home->bonusMenu = bonus;
  custom->Owner().SetActive(false);
  home->DisplayCustom(true);
  EXPECT_TRUE(custom->Owner().ActiveSelf());
  EXPECT_FALSE(bonus->Owner().ActiveSelf());
  home->DisplayCustom(false);
  EXPECT_FALSE(custom->Owner().ActiveSelf());
  EXPECT_FALSE(bonus->Owner().ActiveSelf()) << "hiding the selection does not bring the offer back";
  bonus->Owner().SetActive(true);
  home->DisplayCustom(false);
  EXPECT_TRUE(bonus->Owner().ActiveSelf());
}

// ---- leaving a screen ----

TEST(MenuButtons, RetryAndBackLeadHomeOnceTheInterstitialCloses) {
  struct Case {
    States from;
    std::string button;
  };
  for (const Case& c : {Case{States::Lose, "MenuLose/BRetry"}, Case{States::Playing, "MenuGame/BBack"}}) {
    SCOPED_TRACE(c.button);
    WithAds f;
    f.scene.game->state(c.from);
    f.scene.Frames(2);  // the menu's start step binds its button
    engine::SceneObject* o = f.scene.Object("UI/" + c.button);
    ASSERT_TRUE(o);
    ASSERT_TRUE(o->GetComponent<engine::Button>()->Click());
    EXPECT_EQ(f.Shows(), 1u);
    f.scene.Frames(2);
    EXPECT_EQ(f.scene.game->state(), c.from) << "the advert is still up";
    ASSERT_TRUE(f.launch.Until([&] { return f.scene.game->state() == States::Home; }));
    EXPECT_FALSE(f.launch.ads().IsInterstitialOrRewardedVisible());
  }
}

// ---- win pages ----

TEST(MenuWin, TwoPagesAdvanceAfterAnInterstitialEachThenLeadHome) {
  for (bool ads : {false, true}) {
    SCOPED_TRACE(ads ? "with a 2 s interstitial" : "without the services layer");
    std::optional<Standalone> alone;
    std::optional<WithAds> launch;
    GameRoot* scene = nullptr;
    if (ads) {
      launch.emplace();
      scene = &launch->scene;
    } else {
      alone.emplace();
      scene = &alone->scene;
    }
    MenuWin* win = scene->Menu<MenuWin>("MenuWin");
    ASSERT_TRUE(win);
    ASSERT_FALSE(win->subMenus.empty());
    ASSERT_TRUE(win->subMenus[0]);
    win->subMenus.resize(1);  // the scene's first page, then a plain page of the test's own
    engine::SceneObject* a = &win->subMenus[0]->Owner();
    engine::SceneObject* b = scene->root->GetWorld().CreateObject("PageB", &win->Owner());
    win->subMenus.push_back(engine::Ref<AMenu>(b->AddComponent<AMenu>()));

    scene->game->state(States::Win);
    EXPECT_TRUE(a->ActiveSelf());
    EXPECT_FALSE(b->ActiveSelf());
    scene->Frames(2);

    auto next = [&] { return win->bNext->Click(); };
    ASSERT_TRUE(next());
    if (ads) {
      EXPECT_TRUE(a->ActiveSelf()) << "page A stays until the advert closes";
      ASSERT_TRUE(scene->Until([&] { return b->ActiveSelf(); }));
    }
    EXPECT_FALSE(a->ActiveSelf());
    EXPECT_TRUE(b->ActiveSelf());
    EXPECT_EQ(win->Index(), 1);
    EXPECT_EQ(scene->game->state(), States::Win);

    if (ads) {
      ASSERT_TRUE(launch->launch.UntilReady(engine::AdFormat::Interstitial));
    }
    ASSERT_TRUE(next());
    if (ads) {
      EXPECT_EQ(scene->game->state(), States::Win);
      ASSERT_TRUE(scene->Until([&] { return scene->game->state() == States::Home; }));
      EXPECT_EQ(launch->Shows(), 2u);
    }
    EXPECT_FALSE(b->ActiveSelf());
    EXPECT_EQ(scene->game->state(), States::Home);
    EXPECT_EQ(win->Index(), 0);
    EXPECT_FALSE(win->Owner().ActiveSelf());
  }
}

TEST(MenuWin, EveryShowingRestartsAtTheFirstPageAndOnlyAClickOfNextLeadsHome) {
  Standalone f;
  MenuWin* win = f.scene.Menu<MenuWin>("MenuWin");
  win->subMenus.resize(1);  // the scene's first page, then a plain page of the test's own
  engine::SceneObject* a = &win->subMenus[0]->Owner();
  engine::SceneObject* b = f.world->CreateObject("PageB", &win->Owner());
  win->subMenus.push_back(engine::Ref<AMenu>(b->AddComponent<AMenu>()));

  f.scene.game->state(States::Win);
  f.scene.Frames(1);
  win->Next();  // page B, then lose the level's win screen without a second click
  ASSERT_TRUE(b->ActiveSelf());
  f.scene.game->state(States::Lose);
  f.scene.game->state(States::Win);
  EXPECT_EQ(win->Index(), 0);
  EXPECT_TRUE(a->ActiveSelf());
  EXPECT_FALSE(b->ActiveSelf()) << "pages are reset on every showing";

  // Pages that skip themselves (no click on this showing) stop at the last one.
  win->NextNoAd();
  win->NextNoAd();
  EXPECT_EQ(f.scene.game->state(), States::Win) << "the click of the last showing was forgotten";
  EXPECT_EQ(win->Index(), 1);
  win->Next();
  EXPECT_EQ(f.scene.game->state(), States::Home);
}

// ---- in-game menu ----

namespace {

// The player's character with a leader of a given power, and the power icons.
struct WithPlayer : Standalone {
  WithPlayer() {
    engine::SceneObject* playerObject = world->CreateObject("Player", scene.root);
    engine::SceneObject* character = world->CreateObject("Character", playerObject);
    leader = character->AddComponent<DinoLeader>();
    character->AddComponent<Character>();
    playerObject->AddComponent<Player>();
    auto* table = world->CreateObject("PowerTable", scene.root)->AddComponent<PowerDatas>();
    for (int p = 1; p <= 5; ++p)
      table->_datas.push_back(PowerData{p, "Sprites/Powers/P" + std::to_string(p), static_cast<Powers>(p)});
  }
  DinoLeader* leader = nullptr;
};

}  // namespace

TEST(MenuGame, ThePowerButtonShowsTheLeadersPowerAndIsRefreshedAtEachLevelStart) {
  WithPlayer f;
  MenuGame* menu = f.scene.Menu<MenuGame>("MenuGame");
  ASSERT_TRUE(menu && menu->bPower && menu->iPower);
  engine::SceneObject& button = menu->bPower->Owner();
  struct Step {
    Powers power;
    bool shown;
    std::string sprite;
  };
  const std::vector<Step> steps = {{Powers::Fly, true, "Sprites/Powers/P3"},
                                   {Powers::None, false, ""},
                                   {Powers::Magnet, true, "Sprites/Powers/P4"},
                                   {Powers::Speed, true, "Sprites/Powers/P1"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(static_cast<int>(s.power));
    f.scene.game->state(States::Home);
    f.leader->_power = s.power;
    f.scene.game->state(States::Playing);
    f.scene.Frames(1);  // the first showing refreshes in the menu's start step
    EXPECT_EQ(button.ActiveSelf(), s.shown);
    if (s.shown) {
      EXPECT_EQ(menu->iPower->sprite, s.sprite);
    }
  }
  // A change during play waits for the next level start.
  f.leader->_power = Powers::None;
  f.scene.Frames(2);
  EXPECT_TRUE(button.ActiveSelf());
}

TEST(MenuGame, TheInvincibilityButtonMakesTheLeaderInvincible) {
  WithPlayer f;
  MenuGame* menu = f.scene.Menu<MenuGame>("MenuGame");
  f.scene.game->state(States::Playing);
  f.scene.Frames(1);
  ASSERT_TRUE(menu->bInvincible);
  menu->bInvincible->Owner().SetActive(true);
  ASSERT_TRUE(menu->bInvincible->Click());
  EXPECT_TRUE(f.leader->IsInvincible());
}

// ---- pause ----

TEST(MenuHalfTime, GameTimeStandsStillExactlyWhileThePauseMenuIsShown) {
  Standalone f;
  MenuHalfTime* pause = f.scene.Menu<MenuHalfTime>("MenuHalfTime");
  ASSERT_TRUE(pause);
  EXPECT_FALSE(pause->Owner().ActiveSelf()) << "the pause menu starts hidden";
  auto& time = f.world->GetTime();
  EXPECT_EQ(time.TimeScale(), 1.0f);

  pause->Display();
  EXPECT_EQ(time.TimeScale(), 0.0f);
  const double frozen = time.GameTime();
  f.scene.Frames(10);
  EXPECT_EQ(time.GameTime(), frozen);

  ASSERT_TRUE(pause->bContinue && pause->bContinue->Click());
  EXPECT_FALSE(pause->Owner().ActiveSelf());
  EXPECT_EQ(time.TimeScale(), 1.0f);
  f.scene.Frames(10);
  EXPECT_GT(time.GameTime(), frozen);
}
