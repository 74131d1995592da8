// The progress store over in-memory preferences.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/prefs/preferences.h"
#include "engine/scene/world.h"
#include "game/data_manager.h"

namespace {

// The world comes first because data is created in it.
struct Store {
  engine::World world;
  DataManager* data = world.CreateObject("DataManager")->AddComponent<DataManager>();
};

// One scenario: act changes the store through its own methods, then check reads it back both
// through them and from the raw preferences, where the real keys and text can be seen.
struct Case {
  const char* what;
  std::function<void(DataManager&)> act;
  std::function<void(DataManager&, engine::Preferences&)> check;
};

}  // namespace

TEST(DataManager, ProgressEdgeCases) {
  const std::vector<Case> cases = {
      {"fresh store", [](DataManager&) {},
       [](DataManager& d, engine::Preferences& p) {
         // The level starts at 1, while the unlock offset and the selected character start at 0.
         EXPECT_EQ(d.GetLevel(), 1);
         EXPECT_EQ(d.GetLevelUnlock(), 0);
         EXPECT_EQ(d.GetNumCharacter(), 0);
         EXPECT_TRUE(d.GetUnlocks().empty());
         EXPECT_EQ(d.GetPseudo(), "Player");
         EXPECT_FALSE(p.HasKey("LEVEL1")) << "reads write nothing";
       }},
      {"a win advances the level", [](DataManager& d) { EXPECT_EQ(d.NextLevel(), 2); },
       [](DataManager& d, engine::Preferences& p) {
         EXPECT_EQ(d.GetLevel(), 2);
         EXPECT_EQ(p.GetInt("LEVEL1", 0), 2) << "stored under key + version";
       }},
      {"previous level floors at 1", [](DataManager& d) { EXPECT_EQ(d.PrevLevel(), 1); },
       [](DataManager& d, engine::Preferences&) { EXPECT_EQ(d.GetLevel(), 1); }},
      {"previous level from 4",
       [](DataManager& d) {
         // Writes the level directly by its key, which PrevLevel then reads, so there is no need
         // to win three times.
         d.SetInt(DataManager::LEVEL, 4);
         EXPECT_EQ(d.PrevLevel(), 3);
       },
       [](DataManager& d, engine::Preferences&) { EXPECT_EQ(d.GetLevel(), 3); }},
      {"unlock twice keeps one",
       [](DataManager& d) {
         d.AddUnlock(5);
         d.AddUnlock(5);
       },
       [](DataManager& d, engine::Preferences& p) {
         EXPECT_EQ(d.GetUnlocks(), std::vector<int>{5});
         // The raw text shows that the second call left no duplicate in storage, not just in what
         // GetUnlocks returns.
         EXPECT_EQ(p.GetString("UNLOCKEDLIST1", ""), "[5]");
       }},
      {"unlocks keep their order",
       [](DataManager& d) {
         d.AddUnlock(3);
         d.AddUnlock(5);
         // The repeated 3 is neither appended nor moved to the end.
         d.AddUnlock(3);
       },
       [](DataManager& d, engine::Preferences&) { EXPECT_EQ(d.GetUnlocks(), (std::vector<int>{3, 5})); }},
      {"character 1 is always unlocked", [](DataManager&) {},
       [](DataManager& d, engine::Preferences& p) {
         // The key is NUMCHARACTER, then character 1, then version 1. This must be checked before
         // IsUnlockNumCharacter(1), because that query itself stores the flag.
         EXPECT_FALSE(p.HasKey("NUMCHARACTER11"));
         EXPECT_TRUE(d.IsUnlockNumCharacter(1));
         EXPECT_EQ(p.GetInt("NUMCHARACTER11", 0), 1) << "the query writes the flag";
         // Only character 1 gets this treatment; another one stays locked until UnlockNumCharacter
         // is called.
         EXPECT_FALSE(d.IsUnlockNumCharacter(2));
         d.UnlockNumCharacter(2);
         EXPECT_TRUE(d.IsUnlockNumCharacter(2));
       }},
      {"selection and flags do not collide",
       [](DataManager& d) {
         d.SetNumCharacter(7);
         d.UnlockNumCharacter(7);
       },
       [](DataManager& d, engine::Preferences& p) {
         EXPECT_EQ(d.GetNumCharacter(), 7);
         // The selection has no character number in its key, only the version, and holds the value
         // 7. The flag for character 7 puts the number before the version, giving NUMCHARACTER71
         // with the value 1.
         EXPECT_EQ(p.GetInt("NUMCHARACTER1", 0), 7);
         EXPECT_EQ(p.GetInt("NUMCHARACTER71", 0), 1);
       }},
      {"unlock offset adds",
       [](DataManager& d) {
         // 3 is set, then 2 is added to it, giving 5.
         d.SetLevelUnlock(3);
         d.AddLvlUnlock(2);
       },
       [](DataManager& d, engine::Preferences&) { EXPECT_EQ(d.GetLevelUnlock(), 5); }},
      {"water counters are their own",
       [](DataManager& d) {
         // Moves the ordinary level to 2 first, so that a water counter sharing its key would
         // return 3 on the next line instead of 2.
         d.NextLevel();
         EXPECT_EQ(d.NextWaterLevel(), 2);
         d.NextWaterLevel();
         d.SetLevelWaterUnlock(4);
         d.AddLvlWaterUnlock(1);
       },
       [](DataManager& d, engine::Preferences& p) {
         EXPECT_EQ(d.GetLevel(), 2);
         EXPECT_EQ(d.GetWaterLevel(), 3);
         EXPECT_EQ(p.GetInt("LEVELWater1", 0), 3);
         EXPECT_EQ(d.GetLevelWaterUnlock(), 5);
         // Still 0 after the water offset went to 4 + 1 = 5.
         EXPECT_EQ(d.GetLevelUnlock(), 0);
         // Kept last, after the checks that expect 3, because it steps the counter back.
         EXPECT_EQ(d.PrevWaterLevel(), 2);
       }},
      {"player name",
       [](DataManager& d) { d.SetPseudo("Rex"); },
       [](DataManager& d, engine::Preferences& p) {
         EXPECT_EQ(d.GetPseudo(), "Rex");
         EXPECT_EQ(p.GetString("PSEUDO1", ""), "Rex");
       }},
      {"a corrupt unlock list reads as empty and is repaired by the next unlock",
       [](DataManager& d) {
         // The truncated text can't be parsed, so AddUnlock starts from an empty list and writes a
         // valid one holding just 4. The 1 in the broken text is not recovered.
         d.SetString(DataManager::UNLOCKEDLIST, "[1,");
         d.AddUnlock(4);
       },
       [](DataManager& d, engine::Preferences&) { EXPECT_EQ(d.GetUnlocks(), std::vector<int>{4}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new world for each case, so that no case sees values stored by the one before.
    Store s;
    c.act(*s.data);
    c.check(*s.data, s.world.GetPreferences());
  }
}

TEST(DataManager, FillsTheRegistrySlot) {
  Store s;
  // Creating the component is enough to make it available through the static accessor that other
  // behaviours use; nothing registers it by hand.
  EXPECT_EQ(QVBehaviour::dataManager(), s.data);
}
