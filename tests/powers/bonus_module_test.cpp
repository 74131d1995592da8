// Pre-level bonuses: charges that run down at level ends, effects switched on at
// level starts, bonuses granted for good, and the bonuses a map excludes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../game/game_fixture.h"
#include "../services/services_fixture.h"
#include "engine/core/log.h"
#include "engine/data/template.h"
#include "engine/prefs/preferences.h"
#include "engine/ui/button.h"
#include "powers/bonus_module.h"
#include "powers/exclude_bonus.h"

using game_test::GameScene;

namespace {

const char* kGiant = R"({"name": "GiantBonus", "components": [{"type": "GiantBonus", "key": "Giant", "sprite": "G"}]})";
const char* kInvincible =
    R"({"name": "InvincibleBonus", "components": [{"type": "InvincibleBonus", "key": "Invincible", "sprite": "I"}]})";

std::vector<std::string> Keys(const std::vector<Bonus*>& list) {
  std::vector<std::string> out;
  for (const Bonus* b : list) out.push_back(b->key);
  return out;
}

// A game with the player's avatar, the in-game menu's invincibility button and
// the bonus module over the two kinds of bonus.
struct BonusGame {
  explicit BonusGame(std::unique_ptr<engine::Preferences> prefs = nullptr) {
    if (prefs) world.SetPreferences(std::move(prefs));
    game_test::Options o;
    o.player = true;
    scene = std::make_unique<GameScene>(world, o);
    invincibleButton = world.CreateObject("BInvincible", scene->root)->AddComponent<engine::Button>();
    invincibleButton->Owner().SetActive(false);
    scene->inGame->bInvincible = invincibleButton;
    engine::SceneObject* holder = world.CreateObject("Bonuses", scene->root);
    holder->SetActive(false);  // the templates are set before the module's creation step
    module = holder->AddComponent<BonusModule>();
    module->bonuses = {Template("Tests/Giant", kGiant), Template("Tests/Invincible", kInvincible)};
    holder->SetActive(true);
    scene->Frames(2);  // the game's start step: Playing, then Home
  }

  engine::TemplateRef<Bonus> Template(const std::string& path, const char* text) {
    std::string error;
    engine::TemplatePtr tpl = engine::ParseTemplate(world, path, path + ".json", text, error);
    EXPECT_TRUE(tpl) << error;
    return {tpl};
  }
  void State(States s) { scene->game->state(s); }
  bool Giant() const { return scene->player->IsGiant(); }
  bool InvincibleShown() const { return invincibleButton->Owner().ActiveSelf(); }
  int Charges(const std::string& key) const {
    for (Bonus* b : module->Bonuses())
      if (b->key == key) return b->persistence;
    return -999;
  }

  engine::World world;
  std::unique_ptr<GameScene> scene;
  engine::Button* invincibleButton = nullptr;
  BonusModule* module = nullptr;
};

}  // namespace

TEST(BonusModule, AFreshInstallHasEveryBonusInactive) {
  BonusGame g;
  EXPECT_EQ(Keys(BonusModule::GetInactiveBonuses()), (std::vector<std::string>{"Giant", "Invincible"}));
  EXPECT_TRUE(BonusModule::GetActiveBonuses().empty());
  EXPECT_FALSE(BonusModule::IsBonusActive("Giant"));
  g.State(States::Playing);
  EXPECT_FALSE(g.Giant());
  EXPECT_FALSE(g.InvincibleShown());
  for (Bonus* b : g.module->Bonuses()) EXPECT_EQ(b->Owner().Parent(), g.scene->root) << "live copies hang under the Game";
}

// Two charges through a whole run of states: each row is the state entered and
// what must hold after it.
TEST(BonusModule, TwoChargesLastTwoLevelEndsAndApplyAtEachStart) {
  struct Step {
    States state;
    int charges;
    bool applied;
  };
  const Step steps[] = {
      {States::Playing, 2, true},  {States::Win, 1, true},    // effects stay on until the next start
      {States::Home, 1, true},     {States::Playing, 1, true},
      {States::Lose, 0, true},     {States::Home, 0, true},
      {States::Playing, 0, false},  // switched off and not on again
  };
  for (const char* key : {"Giant", "Invincible"}) {
    SCOPED_TRACE(key);
    BonusGame g;
    BonusModule::UnlockBonus(key, 2);
    EXPECT_TRUE(BonusModule::IsBonusActive(key));
    for (const Step& s : steps) {
      SCOPED_TRACE(StateName(s.state));
      g.State(s.state);
      EXPECT_EQ(g.Charges(key), s.charges);
      EXPECT_EQ(std::string(key) == "Giant" ? g.Giant() : g.InvincibleShown(), s.applied);
    }
  }
}

TEST(BonusModule, LeavingALevelForHomeSpendsNoCharge) {
  BonusGame g;
  BonusModule::UnlockBonus("Invincible", 2);
  g.State(States::Playing);
  g.State(States::Home);
  g.State(States::Playing);
  EXPECT_EQ(g.Charges("Invincible"), 2);
}

TEST(BonusModule, ABonusForGoodSurvivesARestartAndNeverRunsDown) {
  services_test::TempDir dir;
  const std::string file = dir.File("prefs.sqlite");
  {
    BonusGame g(engine::OpenPreferencesFile(file));
    BonusModule::UnlockBonus("Giant", BonusModule::FULLY_UNLOCK);
    EXPECT_EQ(g.world.GetPreferences().GetInt("BONUSGiant", 0), -1) << "stored under BONUS + key, no prefix";
    g.State(States::Playing);
    g.State(States::Win);
    EXPECT_EQ(g.Charges("Giant"), BonusModule::FULLY_UNLOCK);
    BonusModule::UnlockBonus("Invincible", 2);  // limited charges live in memory only
  }
  BonusGame again(engine::OpenPreferencesFile(file));
  EXPECT_EQ(again.Charges("Giant"), BonusModule::FULLY_UNLOCK) << "restored at creation, before any menu";
  EXPECT_EQ(again.Charges("Invincible"), 0);
  again.State(States::Playing);
  EXPECT_TRUE(again.Giant());
}

TEST(BonusModule, AMapThatExcludesABonusNeitherOffersNorAppliesItButItsChargesRunDown) {
  BonusGame g;
  Map* map = g.scene->game->map();
  ASSERT_TRUE(map);
  map->Owner().AddComponent<ExcludeBonus>()->bonuses = {"Giant"};
  BonusModule::UnlockBonus("Giant", 2);  // excluded bonuses can still be granted
  BonusModule::Reset();
  EXPECT_EQ(Keys(BonusModule::GetInactiveBonuses()), std::vector<std::string>{"Invincible"});
  EXPECT_TRUE(BonusModule::GetActiveBonuses().empty());
  g.State(States::Playing);
  EXPECT_FALSE(g.Giant()) << "switched off, not on";
  g.State(States::Win);
  EXPECT_EQ(g.Charges("Giant"), 1);

  // The next map has no exclusion: the list follows the map at the next Reset,
  // and a level start without one keeps the list of the last.
  g.State(States::Home);
  g.State(States::Playing);
  EXPECT_FALSE(g.Giant()) << "no Reset since the excluding map";
  BonusModule::Reset();
  EXPECT_EQ(Keys(BonusModule::GetActiveBonuses()), std::vector<std::string>{"Giant"});
}

TEST(BonusModule, AKeyThatNamesNoBonusIsInactiveAndChangesNothingLoggedOnce) {
  BonusGame g;
  engine::LogCapture log;
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(BonusModule::IsBonusActive("Rocket"));
    BonusModule::UnlockBonus("Rocket", BonusModule::FULLY_UNLOCK);
  }
  EXPECT_EQ(log.Count("IsBonusActive \"Rocket\" names no bonus"), 1);
  EXPECT_EQ(log.Count("UnlockBonus \"Rocket\" names no bonus"), 1);
  EXPECT_FALSE(g.world.GetPreferences().HasKey("BONUSRocket")) << "nothing stored for good";
  EXPECT_EQ(Keys(BonusModule::GetInactiveBonuses()), (std::vector<std::string>{"Giant", "Invincible"}));
}

TEST(BonusModule, AGiantBonusOnACharacterKeptFromLevelToLevelLastsItsTwoLevelsOnly) {
  BonusGame g;
  BonusModule::UnlockBonus("Giant", 2);
  const float multipliers[] = {3, 3, 1};  // at the starts of three levels in a row, one character
  for (float expected : multipliers) {
    g.State(States::Playing);  // the flag turns off and on for the same character
    EXPECT_FLOAT_EQ(g.scene->leader->CrowdMultiplier(), expected);
    g.State(States::Win);
    g.State(States::Home);
  }
}
