// The real data/UI/Menus.json: the five menus at the top of the canvas, every
// button a menu refers to present, and each one clickable at its own
// rectangle on the portrait reference screen and on a landscape window.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "engine/input/screen.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"
#include "register_components.h"
#include "ui/buttons.h"
#include "ui/menus.h"

namespace {

// Loads the shipped menu scene into a bare world and checks it twice: once for structure,
// following the buttons a menu's fields refer to, and once for geometry, asking the UI system
// which button lies under a button's centre. Both tests build their own MenusCopy, fetch menus by
// name through Menu and reach the buttons through ButtonsOf. The name list kMenus and the branches
// of ButtonsOf have to stay in step: a listed menu without a branch yields no buttons and fails
// the first test.
struct MenusCopy {
  MenusCopy() {
    RegisterAllComponents();
    world.GetSystem<engine::Resources>().SetRoot(DINOHERD_SOURCE_DATA_DIR);
    std::string error;
    canvas = engine::LoadScene(world, "UI/Menus", &error);
    // A fatal ASSERT cannot be used in a constructor, so a failed load is only recorded here, and
    // a test has to stop itself with ASSERT_TRUE(f.canvas) before it dereferences anything.
    EXPECT_TRUE(canvas) << error;
  }
  engine::SceneObject* Menu(const std::string& name) const { return canvas ? canvas->Find(name) : nullptr; }
  engine::World world;
  engine::SceneObject* canvas = nullptr;
};

// Each menu's buttons, as its fields refer to them.
std::vector<std::pair<std::string, engine::Button*>> ButtonsOf(engine::SceneObject& menu) {
  if (auto* m = menu.GetComponent<MenuHome>()) return {{"bPlay", m->bPlay.Get()}, {"bSetting", m->bSetting.Get()}};
  if (auto* m = menu.GetComponent<MenuGame>())
    return {{"bBack", m->bBack.Get()}, {"bPower", m->bPower.Get()}, {"bInvincible", m->bInvincible.Get()}};
  if (auto* m = menu.GetComponent<MenuLose>()) return {{"bRetry", m->bRetry.Get()}};
  if (auto* m = menu.GetComponent<MenuWin>()) return {{"bNext", m->bNext.Get()}};
  if (auto* m = menu.GetComponent<MenuHalfTime>()) return {{"bContinue", m->bContinue.Get()}};
  // An empty list is the sign of an unknown menu. Only the structure test checks for it; the click
  // test would just loop over nothing.
  return {};
}

const char* const kMenus[] = {"MenuHome", "MenuGame", "MenuLose", "MenuWin", "MenuHalfTime"};

}  // namespace

TEST(MenusData, EveryMenuIsAtTheTopOfTheCanvasWithTheButtonsItRefersTo) {
  MenusCopy f;
  ASSERT_TRUE(f.canvas);
  for (const char* name : kMenus) {
    SCOPED_TRACE(name);
    engine::SceneObject* menu = f.Menu(name);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->Parent(), f.canvas);
    ASSERT_TRUE(menu->GetComponent<AMenu>());
    const auto buttons = ButtonsOf(*menu);
    ASSERT_FALSE(buttons.empty());
    for (const auto& [field, button] : buttons) {
      ASSERT_TRUE(button) << field << " does not resolve";
      EXPECT_TRUE(button->Owner().IsChildOf(*menu)) << field << " lies outside its menu";
      ASSERT_TRUE(button->Label() || field == "bPower") << field << " has no label";
    }
  }
  EXPECT_FALSE(f.Menu("MenuHalfTime")->ActiveSelf()) << "the pause menu starts hidden";

  MenuGame* game = f.Menu("MenuGame")->GetComponent<MenuGame>();
  // The loop above has already ended the test if a reference was unresolved, so bInvincible and
  // bPower can be dereferenced here without another check.
  EXPECT_FALSE(game->bInvincible->Owner().ActiveSelf()) << "shown only by the invincibility bonus";
  ASSERT_TRUE(game->iPower);
  EXPECT_TRUE(game->iPower->Owner().IsChildOf(game->bPower->Owner()));
  ButtonCooldown* cooldown = game->bPower->Owner().GetComponent<ButtonCooldown>();
  ASSERT_TRUE(cooldown) << "the power button is guarded by a cooldown";
  ASSERT_FALSE(cooldown->_imagesFill.empty());
  for (const auto& img : cooldown->_imagesFill) EXPECT_TRUE(img);
  for (const auto& img : cooldown->_imagesTransparent) EXPECT_TRUE(img);

  MenuWin* win = f.Menu("MenuWin")->GetComponent<MenuWin>();
  ASSERT_FALSE(win->subMenus.empty());
  ASSERT_TRUE(win->subMenus[0]);
  EXPECT_EQ(win->subMenus[0]->Owner().Name(), "WinPage");
}

TEST(MenusData, EachButtonCanBeClickedAtItsRectangleOnPortraitAndLandscapeScreens) {
  MenusCopy f;
  ASSERT_TRUE(f.canvas);
  auto& screen = f.world.GetSystem<engine::Screen>();
  auto& ui = f.world.GetSystem<engine::UiSystem>();
  for (const auto& [w, h] : {std::pair{1242, 2688}, std::pair{1280, 720}, std::pair{2560, 1440}}) {
    screen.SetSize(w, h);
    for (const char* name : kMenus) {
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(w) + "x" + std::to_string(h));
      // One menu at a time, as the state machine shows them; optional buttons on.
      for (const char* other : kMenus) f.Menu(other)->SetActive(std::string(other) == name);
      f.world.Step(0.02f);  // start steps (without a leader the power button hides itself)
      // This comes after the step, because a start step may hide a button again. The whole menu is
      // switched on before the first hit test, so that two buttons overlapping at a centre are
      // noticed.
      for (const auto& [field, button] : ButtonsOf(*f.Menu(name))) button->Owner().SetActive(true);
      for (const auto& [field, button] : ButtonsOf(*f.Menu(name))) {
        SCOPED_TRACE(field);
        const engine::Rect r = button->Owner().GetComponent<engine::Widget>()->ScreenRect();
        // The least size is 40 units on the 2688-high reference screen, scaled by height: 40 px at
        // 2688, about 21.4 px at 1440 and about 10.7 px at 720.
        EXPECT_GT(r.Width(), 40.0f * h / 2688);
        EXPECT_GT(r.Height(), 40.0f * h / 2688);
        EXPECT_GE(r.min.x, 0);
        EXPECT_GE(r.min.y, 0);
        EXPECT_LE(r.max.x, w);
        EXPECT_LE(r.max.y, h);
        EXPECT_EQ(ui.ButtonAt(r.Center()), button) << "something else lies over the button";
      }
    }
  }
}
