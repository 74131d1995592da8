// The unlock page among the real win pages: the gauge animation and the buttons
// it leaves, an update that waits while the page is hidden, the claim, a page
// with no step left, and the percentage label.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../ui/ui_fixture.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "progression/features_unlock_lvl.h"
#include "progression/locked_dino.h"
#include "progression/menu_unlock.h"
#include "progression/unlockable.h"
#include "ui/menus.h"

using ui_test::Standalone;

namespace {

// The real menus with a level progression over a table 0 / 3 whose step 3 has
// its own icon and names a dinosaur the (absent) catalog does not hold, so it is
// never found unlocked.
struct UnlockPage : Standalone {
  UnlockPage() {
    engine::SceneObject* o = world->CreateObject("Unlocks", scene.root);
    o->SetActive(false);
    unlock = o->AddComponent<FeaturesUnlockLvl>();
    auto& table = unlock->featuresUnlockables.emplace_back();
    table.lockedFeatures.push_back({0, {}, ""});
    table.lockedFeatures.push_back({3, {std::make_shared<LockedDino>(99)}, "Sprites/Dinos/Trike"});
    page = scene.Menu<MenuUnlock>("MenuWin/UnlockPage");
    unlock->_menuUnlock = page;
    scene.game->_unlockLvl = unlock;
    o->SetActive(true);
    scene.Frames(1);
    win = scene.Menu<MenuWin>("MenuWin");
  }
  // A won level, up to the unlock page (the page after the level's own).
  void WinToThePage() {
    scene.game->state(States::Playing);
    scene.game->state(States::Win);
    scene.Frames(1);
    win->bNext->Click();
  }
  bool Shown(const engine::Ref<engine::Button>& b) const { return b && b->Owner().ActiveInHierarchy(); }
  float Gauge() const { return page->CurFill() ? page->CurFill()->FillAmount() : -1.0f; }
  std::string Label() const {
    auto* icon = scene.Object("UI/MenuWin/UnlockPage/Panel/Icon")->GetComponent<Unlockable>();
    return icon && icon->_tPercent ? icon->_tPercent->text : "";
  }

  FeaturesUnlockLvl* unlock = nullptr;
  MenuUnlock* page = nullptr;
  MenuWin* win = nullptr;
};

}  // namespace

TEST(MenuUnlock, TheGaugeFillsAfterADelayAndOnlyThenOffersAWayOn) {
  UnlockPage f;
  ASSERT_TRUE(f.page);
  ASSERT_TRUE(f.page->CurFill()) << "the progression gave the page its first step";
  EXPECT_EQ(f.page->CurFill()->sprite, "Sprites/Dinos/Trike");
  EXPECT_FLOAT_EQ(f.Gauge(), 0.0f);

  struct Case {
    float percent;      // what the win reports
    bool unlockNow;     // the rewarded skip is offered
    bool next, claim;   // after the animation
  };
  for (const Case c : {Case{0.5f, true, true, false}, Case{1.0f, false, false, true}}) {
    SCOPED_TRACE(c.percent);
    f.WinToThePage();
    ASSERT_TRUE(f.page->Owner().ActiveInHierarchy());
    EXPECT_FALSE(f.page->HasStoredUpdate()) << "the update that waited is replayed on showing";
    EXPECT_EQ(f.Shown(f.page->bUnlockNow), c.unlockNow);
    const float from = f.Gauge();
    f.scene.Seconds(0.45);
    EXPECT_FLOAT_EQ(f.Gauge(), from) << "the gauge waits half a second";
    EXPECT_FALSE(f.Shown(f.win->bNext));
    EXPECT_FALSE(f.Shown(f.page->bFree));
    // The way on appears in the frame the gauge arrives, its label with it.
    ASSERT_TRUE(f.scene.Until([&] { return f.Shown(c.claim ? f.page->bFree : f.win->bNext); }, 1.0));
    EXPECT_FLOAT_EQ(f.Gauge(), c.percent);
    EXPECT_EQ(f.Label(), Unlockable::PercentText(c.percent));
    EXPECT_EQ(f.Shown(f.win->bNext), c.next);
    EXPECT_EQ(f.Shown(f.page->bFree), c.claim);
    if (c.claim) {
      ASSERT_TRUE(f.page->bFree->Click());
    } else {
      ASSERT_TRUE(f.win->bNext->Click());
    }
    EXPECT_EQ(f.scene.game->state(), States::Home);
    EXPECT_TRUE(f.win->bNext->Owner().ActiveSelf()) << "the next win's first page keeps its way on";
  }
}

TEST(MenuUnlock, WithNoStepLeftThePagePassesStraightOn) {
  UnlockPage f;
  f.page->DeactiveUnlock();
  EXPECT_TRUE(f.page->IsDeactivated());
  f.WinToThePage();
  EXPECT_EQ(f.scene.game->state(), States::Home) << "the unlock page is the last one, so next leads home";
  EXPECT_FALSE(f.page->Owner().ActiveSelf());
}

TEST(Unlockable, TheLabelReadsTheWholePercentRoundedDown) {
  struct Case {
    float share;
    const char* text;
  };
  for (const Case c : {Case{0.0f, "0%"}, Case{0.337f, "33%"}, Case{0.5f, "50%"}, Case{1.0f / 3, "33%"},
                       Case{0.7f, "70%"}, Case{0.999f, "99%"}, Case{1.0f, "100%"}}) {
    SCOPED_TRACE(c.share);
    EXPECT_EQ(Unlockable::PercentText(c.share), c.text);
  }
  // The label follows the gauge every frame.
  UnlockPage f;
  auto* icon = f.scene.Object("UI/MenuWin/UnlockPage/Panel/Icon")->GetComponent<Unlockable>();
  ASSERT_TRUE(icon);
  f.WinToThePage();
  f.scene.Seconds(0.8);
  const std::string mid = icon->_tPercent->text;
  EXPECT_NE(mid, "0%");
  EXPECT_NE(mid, "50%") << "read half-way through the animation";
  f.scene.Seconds(0.4);
  EXPECT_EQ(icon->_tPercent->text, "50%");
}
