// The level unlock progression over a catalog: the worked example of a table
// 0 / 3 / 6, steps found already unlocked, the instant unlock, the flags, and a
// table or an icon that is missing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "progression_fixture.h"

using progression_test::Options;
using progression_test::ProgressionScene;
using progression_test::Step;

namespace {

using Calls = std::vector<std::string>;

// What a step of a run does, and what must hold after it.
struct Turn {
  std::string action;  // "start", "win", "unlock 60" (the selection unlocks key 60), "unlock now"
  // Expected results of GetUnlockThreshold, PreviousStepThreshold and NextStepThreshold, in that
  // order; n is -1 once no step is left.
  int t, p, n;
  // Keys in catalog order, because Unlocked() walks the catalog rather than the order of
  // unlocking.
  std::vector<int> unlocked;
  Calls calls;  // the menu calls the action made
  int offset;   // the stored threshold offset after it
};

// Runs the turns in order on one scene, so each expectation builds on the turns before it. "start"
// matches no branch and only checks what the scene's constructor left behind.
void Play(ProgressionScene& s, const std::vector<Turn>& turns) {
  for (const Turn& turn : turns) {
    SCOPED_TRACE(turn.action);
    if (turn.action == "win") s.Win();
    // The prefix test must exclude "unlock now", since stoi would throw on "now". For "unlock 60",
    // substr(7) leaves "60".
    if (turn.action.rfind("unlock ", 0) == 0 && turn.action != "unlock now")
      s.catalog->GetDinoData(std::stoi(turn.action.substr(7)))->IsUnlocked(true);
    if (turn.action == "unlock now") s.unlock->UnlockNow();
    EXPECT_EQ(s.T(), turn.t);
    EXPECT_EQ(s.unlock->PreviousStepThreshold(), turn.p);
    EXPECT_EQ(s.unlock->NextStepThreshold(), turn.n);
    EXPECT_EQ(s.Unlocked(), turn.unlocked);
    // Take() also empties the record, so each turn is compared only with the calls made since the
    // previous turn.
    EXPECT_EQ(s.menu->Take(), turn.calls);
    EXPECT_EQ(s.scene.data->GetLevelUnlock(), turn.offset);
  }
}

// No step names an icon of its own, which is why the expected calls show Icon30 and Icon60, the
// icons of the dinosaurs themselves.
const std::vector<Step> kZeroThreeSix = {{0, {10}}, {3, {30}}, {6, {60}}};

}  // namespace

TEST(FeaturesUnlock, RunsThroughTheStepsOfATableAsTheLevelsAreWon) {
  struct Case {
    std::string name;
    std::vector<Turn> turns;
    bool deactivatedAtEnd;
  };
  // The share is (t - p) / (n - p): 2 between 1 and 3 gives 0.5, 4 between 3 and 6 gives 0.333.
  // Reaching a step keeps p and n, so the gauge can show 1; the next win moves them on. In the
  // second case the fourth win would give 4, but skipping step 6 adds its length 3 to the offset,
  // hence 7.
  const std::vector<Case> cases = {
      {"worked example: one step every few wins",
       {{"start", 1, 1, 3, {10}, {"SetUI Icon30 0"}, 0},
        {"win", 2, 1, 3, {10}, {"UpdateUI 0.5"}, 0},
        {"win", 3, 1, 3, {10, 30}, {"UpdateUI 1"}, 0},
        {"win", 4, 3, 6, {10, 30}, {"SetUI Icon60 0", "UpdateUI 0.333"}, 0},
        {"win", 5, 3, 6, {10, 30}, {"UpdateUI 0.667"}, 0},
        {"win", 6, 3, 6, {10, 30, 60}, {"UpdateUI 1"}, 0},
        {"win", 7, 6, -1, {10, 30, 60}, {}, 0},
        {"win", 7, 6, -1, {10, 30, 60}, {}, 0}},
       true},
      {"the last step unlocked in the selection is skipped, and the table is done",
       {{"start", 1, 1, 3, {10}, {"SetUI Icon30 0"}, 0},
        {"win", 2, 1, 3, {10}, {"UpdateUI 0.5"}, 0},
        {"win", 3, 1, 3, {10, 30}, {"UpdateUI 1"}, 0},
        {"unlock 60", 3, 1, 3, {10, 30, 60}, {}, 0},
        {"win", 7, 6, -1, {10, 30, 60}, {}, 3}},
       true},
      {"an instant unlock jumps to the step and the next win moves on",
       {{"start", 1, 1, 3, {10}, {"SetUI Icon30 0"}, 0},
        {"unlock now", 3, 1, 3, {10, 30}, {"UpdateUI 1 claimed"}, 2},
        {"win", 4, 3, 6, {10, 30}, {"SetUI Icon60 0", "UpdateUI 0.333"}, 2}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgressionScene s({.catalog = {10, 30, 60}, .tables = {kZeroThreeSix}});
    Play(s, c.turns);
    EXPECT_EQ(s.menu->IsDeactivated(), c.deactivatedAtEnd);
    // The comparison is also one of order; it works because these tables unlock keys in catalog
    // order.
    EXPECT_EQ(s.scene.data->GetUnlocks(), s.Unlocked()) << "what the progression unlocks is stored";
  }
}

TEST(FeaturesUnlock, TwoStepsAlreadyUnlockedAreSkippedAtOnceAndTheOffsetGrowsByBothLengths) {
  const std::vector<Step> table = {{0, {10}}, {3, {30}}, {6, {60}}, {9, {90}}, {12, {120}}, {15, {150}}};
  const std::vector<int> catalog = {10, 30, 60, 90, 120, 150};
  {
    // Level 5 with no offset stands between 3 and 6, so the first gauge is (5 - 3) / 3 = 0.667.
    ProgressionScene s({.catalog = catalog, .tables = {table}, .level = 5});
    EXPECT_EQ(s.menu->Take(), Calls({"SetUI Icon60 0.667"}));
    // Unlocked in the selection during this run.
    s.catalog->GetDinoData(90)->IsUnlocked(true);
    s.catalog->GetDinoData(120)->IsUnlocked(true);
    s.Win();  // T = 6: step 6 reached
    EXPECT_EQ(s.menu->Take(), Calls({"UpdateUI 1"}));
    s.Win();  // leaving 6: 9 and 12 are skipped in one go, 3 + 3
    EXPECT_EQ(s.scene.data->GetLevelUnlock(), 6);
    EXPECT_EQ(s.unlock->PreviousStepThreshold(), 12);
    EXPECT_EQ(s.unlock->NextStepThreshold(), 15);
    // Two wins took the level from 5 to 7, and the offset adds 6.
    EXPECT_EQ(s.T(), 13);
    // The gauge restarts from the last skipped step: (13 - 12) / (15 - 12) = 0.333.
    EXPECT_EQ(s.menu->Take(), Calls({"SetUI Icon150 0", "UpdateUI 0.333"}));
  }

  // The next launch locks the table again and unlocks up to the stored threshold.
  ProgressionScene again({.catalog = catalog, .tables = {table}, .level = 7, .offset = 6});
  // Level 7 plus offset 6 gives 13, which covers the steps up to 12 and leaves 150, at 15, locked.
  // Without the offset, 90 and 120 would be out of reach.
  EXPECT_EQ(again.Unlocked(), std::vector<int>({10, 30, 60, 90, 120}));
  EXPECT_EQ(again.unlock->NextStepThreshold(), 15);
}

TEST(FeaturesUnlock, TheThreeFlagsChangeWhatIsUnlockedAndWhatIsOnlyShown) {
  {
    SCOPED_TRACE("unlock all: every step at start-up, so each next step is found unlocked and skipped");
    ProgressionScene s({.catalog = {10, 30, 60}, .tables = {kZeroThreeSix}, .unlockAll = true});
    EXPECT_EQ(s.Unlocked(), std::vector<int>({10, 30, 60}));
    EXPECT_EQ(s.unlock->PreviousStepThreshold(), 6);
    EXPECT_EQ(s.unlock->NextStepThreshold(), -1);
    EXPECT_EQ(s.scene.data->GetLevelUnlock(), 5) << "2 (1 to 3), then 3 (3 to 6)";
    EXPECT_TRUE(s.menu->IsDeactivated());
  }
  {
    SCOPED_TRACE("neither previous nor automatic unlocks: shown as coming until claimed");
    ProgressionScene s({.catalog = {10, 30, 60},
                        .tables = {kZeroThreeSix},
                        .level = 4,
                        .unlockAllPrevious = false,
                        .autoUnlock = false});
    // The step at threshold 0 is unlocked even with both flags off; step 3, already passed at
    // level 4, is only displayed.
    EXPECT_EQ(s.Unlocked(), std::vector<int>({10}));
    EXPECT_EQ(s.Displayed(), std::vector<int>({10, 30}));
    s.Win();
    s.Win();  // T = 6
    EXPECT_EQ(s.Unlocked(), std::vector<int>({10}));
    EXPECT_EQ(s.Displayed(), std::vector<int>({10, 30, 60}));
    s.unlock->UnlockCurrent();  // the claim button: the step at exactly T
    // Key 30 stays locked because its step lies below T, not at it.
    EXPECT_EQ(s.Unlocked(), std::vector<int>({10, 60}));
    EXPECT_EQ(s.scene.data->GetUnlocks(), std::vector<int>({10, 60}));
  }
  {
    SCOPED_TRACE("no step above the threshold at start-up");
    ProgressionScene s({.catalog = {10, 30, 60}, .tables = {kZeroThreeSix}, .level = 9});
    EXPECT_TRUE(s.menu->IsDeactivated());
    // Level 9 is past every threshold, and unlockAllPrevious is on by default.
    EXPECT_EQ(s.Unlocked(), std::vector<int>({10, 30, 60}));
    s.Win();
    EXPECT_EQ(s.T(), 9) << "wins change nothing once the table is done";
    EXPECT_TRUE(s.menu->Take().empty());
  }
}

TEST(FeaturesUnlock, AMissingTableOrIconIsReportedAndThePageIsLeftOut) {
  {
    SCOPED_TRACE("no table at all: no progression, the unlock page passes straight on");
    ProgressionScene s({.catalog = {10}, .tables = {}});
    EXPECT_TRUE(s.menu->IsDeactivated());
    EXPECT_EQ(s.unlock->NextStepThreshold(), -1);
    s.Win();
    s.unlock->UnlockCurrent();
    EXPECT_TRUE(s.menu->Take().empty());
    // Key 10 is in the catalog, but without a table nothing unlocks it.
    EXPECT_TRUE(s.Unlocked().empty());
  }
  {
    SCOPED_TRACE("a step with neither icon nor feature, and one whose dinosaur is not in the catalog");
    ProgressionScene s({.catalog = {10}, .tables = {{{0, {10}}, {2, {}}, {4, {99}}}}});
    EXPECT_EQ(s.unlock->NextStepThreshold(), 4) << "the empty step counts as unlocked and is skipped";
    // Skipping from 1 to 2 adds 1, so T starts at 2.
    EXPECT_EQ(s.scene.data->GetLevelUnlock(), 1);
    EXPECT_TRUE(s.menu->Take().empty()) << "no icon, so the menu is not given one";
    s.Win();
    // The win brings T to 3, half-way from 2 to 4. Updates are still sent although no icon was
    // set.
    EXPECT_EQ(s.menu->Take(), Calls({"UpdateUI 0.5"}));
  }
}

TEST(LockedDino, ActsOnTheCatalogEntryOfItsKeyAndNothingWithoutOne) {
  // The scene supplies the catalog the keys are looked up in; with no table, the progression
  // leaves key 5 alone.
  ProgressionScene s({.catalog = {5}, .tables = {}});
  LockedDino five(5), missing(7);
  five.Unlock();
  five.Display();
  EXPECT_TRUE(five.IsUnlocked());
  EXPECT_TRUE(s.catalog->GetDinoData(5)->IsUnlockableOnMenu());
  EXPECT_EQ(five.GetSprite(), "Icon5");
  five.Unlock();
  EXPECT_EQ(s.scene.data->GetUnlocks(), std::vector<int>({5})) << "stored once";
  five.Lock();
  five.Hide();
  // Both Lock and Hide are needed here, since an entry that is unlockable on the menu is
  // displayable even while locked.
  EXPECT_FALSE(s.catalog->GetDinoData(5)->IsDisplayable());
  missing.Unlock();
  EXPECT_FALSE(missing.IsUnlocked());
  EXPECT_EQ(missing.GetSprite(), "");
  // Lock left key 5 in the stored list, and unlocking the missing key 7 added nothing.
  EXPECT_EQ(s.scene.data->GetUnlocks(), std::vector<int>({5}));
}
