// The level flow: state transitions, their side effects in order, the map rebuild.
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/prefs/preferences.h"
#include "game/way_points.h"
#include "game_fixture.h"
#include "services/services_fixture.h"

using game_test::GameScene;
using game_test::LocalGame;
using game_test::Options;

namespace {

// Collects the states a game announces, in the order they arrive. The subscription captures this
// object's address, so the log must not be copied or moved, and no state change may be announced
// after it is gone.
struct StateLog {
  explicit StateLog(Game& g) {
    g.onStateChange.Subscribe([this](States s) { seen.push_back(s); });
  }
  std::vector<States> seen;
};

// A services launch whose data root also holds the game fixtures and the sounds.
services_test::LaunchOptions WithGameData() {
  services_test::LaunchOptions o;
  // The fixtures are copied, so a test's data root is its own to change, while the sounds are only
  // linked to the source data.
  o.files = [](const services_test::TempDir& dir) {
    namespace fs = std::filesystem;
    fs::copy(game_test::DataRoot(), dir.Path(), fs::copy_options::recursive);
    // The link can only be made once the copy has filled the root, and it throws if an entry named
    // Sounds is already there, so the game fixtures must not bring a Sounds folder of their own.
    fs::create_directory_symlink(fs::path(DINOHERD_SOURCE_DATA_DIR) / "Sounds", dir.Path() / "Sounds");
  };
  return o;
}

}  // namespace

TEST(GameFlow, LaunchPassesThroughPlayingThenHomeAndReportsOneGameStart) {
  services_test::Launch launch(WithGameData());
  Options o;
  // The launch's world already has a data root holding the fixtures, so the scene must not point
  // it at another one.
  o.setRoot = false;
  GameScene s(launch.world, o);
  // Subscribed before the first frame is stepped, because both launch transitions happen within
  // that frame.
  StateLog log(*s.game);
  s.Frames(1);
  EXPECT_EQ(log.seen, (std::vector<States>{States::Playing, States::Home}));
  EXPECT_EQ(s.game->state(), States::Home);
  ASSERT_NE(s.game->map(), nullptr) << "the first Home builds the first map";
  EXPECT_EQ(launch.prefs().GetInt(QVManager::PLAYER_GAME_COUNT, 0), 1);

  s.game->state(States::Playing);  // the first real level: its start was reported at launch
  EXPECT_EQ(launch.prefs().GetInt(QVManager::PLAYER_GAME_COUNT, 0), 1);
  // Lose and Home lead back to a second real start, and this one is counted: the stored number
  // goes from 1 to 2.
  s.game->state(States::Lose);
  s.game->state(States::Home);
  s.game->state(States::Playing);
  EXPECT_EQ(launch.prefs().GetInt(QVManager::PLAYER_GAME_COUNT, 0), 2);
}

TEST(GameFlow, EachTransitionShowsItsMenuAfterHidingAllFour) {
  LocalGame g;
  g.scene.Frames(1);
  auto& log = g.scene.menuLog;
  // Clearing before each write leaves just that transition's entries, so the whole vector can be
  // compared, order included.
  log.clear();
  g.scene.game->state(States::Playing);
  // An entry holds a minus for hide or a plus for show, the menu's name and, after the @, the
  // stored level at that moment.
  EXPECT_EQ(log, (std::vector<std::string>{"-Home@1", "-Game@1", "-Lose@1", "-Win@1", "+Game@1"}));
  log.clear();
  g.scene.game->state(States::Lose);
  EXPECT_EQ(log, (std::vector<std::string>{"-Home@1", "-Game@1", "-Lose@1", "-Win@1", "+Lose@1"}));
  EXPECT_EQ(g.scene.data->GetLevel(), 1) << "losing keeps the level";
  log.clear();
  g.scene.game->state(States::Home);
  EXPECT_EQ(log, (std::vector<std::string>{"-Home@1", "-Game@1", "-Lose@1", "-Win@1", "+Home@1"}));
}

TEST(GameFlow, AWinAdvancesTheStoredLevelBeforeTheWinMenuShows) {
  LocalGame g;
  g.scene.Frames(1);
  g.scene.game->state(States::Playing);
  int levelHeardBySubscriber = 0;
  // Reads the level from inside the callback, so a 2 shows that the new level was already stored
  // when Win was announced.
  g.scene.game->onStateChange.Subscribe([&](States) { levelHeardBySubscriber = g.scene.data->GetLevel(); });
  g.scene.menuLog.clear();
  g.scene.game->state(States::Win);
  // The level starts at 1, so @2 on both the last and the first entry means that it was written
  // before the four hides as well as before the show.
  EXPECT_EQ(g.scene.menuLog.back(), "+Win@2");
  EXPECT_EQ(g.scene.menuLog.front(), "-Home@2") << "the level is stored before any menu moves";
  EXPECT_EQ(levelHeardBySubscriber, 2);
}

TEST(GameFlow, WritingTheCurrentStateAgainDoesNothing) {
  LocalGame g;
  g.scene.Frames(1);
  Map* first = g.scene.game->map();
  StateLog log(*g.scene.game);
  g.scene.menuLog.clear();
  g.scene.game->state(States::Home);
  EXPECT_TRUE(log.seen.empty());
  EXPECT_TRUE(g.scene.menuLog.empty());
  EXPECT_EQ(g.scene.game->map(), first) << "no rebuild";
  // The maps are counted after one more frame, so that a rebuild finishing late would show up too.
  g.scene.Frames(1);
  EXPECT_EQ(g.scene.MapsUnderRoot(), 1);
}

TEST(GameFlow, WinAndLoseRequestsActOnlyWhilePlaying) {
  LocalGame g;
  g.scene.Frames(1);
  g.scene.game->Win();
  g.scene.game->Lose();
  EXPECT_EQ(g.scene.game->state(), States::Home);
  EXPECT_EQ(g.scene.data->GetLevel(), 1);

  g.scene.game->state(States::Win);  // a direct write has no guard
  EXPECT_EQ(g.scene.game->state(), States::Win);
  EXPECT_EQ(g.scene.data->GetLevel(), 2);

  // A new level is reached through Home and then Playing, which gives Lose() the one state in
  // which it acts.
  g.scene.game->state(States::Home);
  g.scene.game->state(States::Playing);
  g.scene.game->Lose();
  EXPECT_EQ(g.scene.game->state(), States::Lose);
}

TEST(GameFlow, EveryHomeBuildsAFreshMapAndEmptiesTheTrash) {
  LocalGame g;
  auto& s = g.scene;
  s.Frames(1);
  // A Ref turns false when its object is destroyed, which is how the check after the next Home can
  // see the old map go without touching freed memory.
  engine::Ref<Map> first = s.game->map();
  ASSERT_TRUE(first);
  for (int i = 0; i < 3; ++i) s.world.CreateObject("debris" + std::to_string(i), s.trash);
  // This object sits under the root and not in the trash, so it must survive the clearing that
  // removes the three pieces of debris.
  engine::Ref<engine::SceneObject> keeper = s.world.CreateObject("keeper", s.root);

  Map* seenBySubscriber = nullptr;
  // The map is read during the callback itself, so announcing Home before the rebuild would record
  // a different pointer from the final one.
  s.game->onStateChange.Subscribe([&](States st) {
    if (st == States::Home) seenBySubscriber = s.game->map();
  });
  s.game->state(States::Playing);
  s.game->state(States::Home);
  EXPECT_FALSE(first) << "the old map goes at once";
  ASSERT_NE(s.game->map(), nullptr);
  EXPECT_EQ(seenBySubscriber, s.game->map()) << "subscribers hear Home with the new map in place";
  s.Frames(1);
  EXPECT_EQ(s.trash->ChildCount(), 0);
  EXPECT_TRUE(keeper);
  EXPECT_EQ(s.MapsUnderRoot(), 1);
  EXPECT_NE(WayPoints::Instance(), nullptr) << "the new map's waypoints registered";
  // The registered waypoints must sit on the same object as the current map, which rules out
  // leftovers of the destroyed one.
  EXPECT_EQ(&WayPoints::Instance()->Owner(), &s.game->map()->Owner());
}

TEST(GameFlow, TheBiomePicksTheMapTemplateModuloTheirCount) {
  struct Case {
    int biome, numberMaps;
    const char* expected;
  };
  // The slot is the remainder of biome by map count: biome 3 with 2 maps gives 1, so Map1, and
  // biome 1 with a single map gives 0, so Map0.
  for (const Case& c : {Case{0, 2, "Map0"}, Case{1, 2, "Map1"}, Case{3, 2, "Map1"}, Case{1, 1, "Map0"}}) {
    Options o;
    o.biome = c.biome;
    o.numberMaps = c.numberMaps;
    LocalGame g(o);
    g.scene.Frames(1);
    ASSERT_NE(g.scene.game->map(), nullptr) << "biome " << c.biome;
    EXPECT_EQ(g.scene.game->map()->Owner().Name(), c.expected) << "biome " << c.biome << " of " << c.numberMaps;
  }
}

TEST(GameFlow, ChangingTheBiomeAndResettingRebuildsAtOnceWithoutAStateChange) {
  LocalGame g;
  auto& s = g.scene;
  s.Frames(1);
  EXPECT_EQ(s.game->map()->Owner().Name(), "Map0");
  // Subscribed after the launch transitions, so any entry would have to come from Reset() itself.
  StateLog log(*s.game);
  s.game->biome = 1;
  s.game->Reset();
  EXPECT_EQ(s.game->map()->Owner().Name(), "Map1");
  EXPECT_TRUE(log.seen.empty());
  s.game->state(States::Playing);
  s.game->state(States::Home);
  EXPECT_EQ(s.game->map()->Owner().Name(), "Map1") << "the biome holds for later rebuilds";
}

TEST(GameFlow, AMissingMapTemplateLeavesNoMapAndNoCrash) {
  Options o;
  o.biome = 2;
  o.numberMaps = 3;  // there is no Map2
  LocalGame g(o);
  g.scene.Frames(2);
  EXPECT_EQ(g.scene.game->state(), States::Home);
  EXPECT_EQ(g.scene.game->map(), nullptr);
  EXPECT_FALSE(g.scene.resources->GetMap(2));
  // Slot 2 is the one without a template, so a map here means that -2 was brought to another slot
  // of the three.
  EXPECT_TRUE(g.scene.resources->GetMap(-2)) << "a negative biome still picks a slot";
}

TEST(GameFlow, ASecondGameNeitherRegistersNorDrivesTheFlow) {
  LocalGame g;
  // The extra game is in the same world before the first frame, and both listeners are attached by
  // then, so the launch transitions would reveal it if it took part.
  Game* extra = g.world.CreateObject("Game2")->AddComponent<Game>();
  int extraHeard = 0;
  extra->onStateChange.Subscribe([&](States) { ++extraHeard; });
  StateLog log(*g.scene.game);
  g.scene.Frames(1);
  EXPECT_EQ(Game::Instance(), g.scene.game);
  EXPECT_EQ(QVBehaviour::game(), g.scene.game);
  EXPECT_EQ(extraHeard, 0);
  EXPECT_EQ(log.seen, (std::vector<States>{States::Playing, States::Home}));
  EXPECT_EQ(g.scene.MapsUnderRoot(), 1);
}

TEST(GameFlow, TheWaterCitySampleTakesTheMapsFromTheirOwnFolderAndCount) {
  services_test::DevelopmentBuild dev(true);  // lets the configuration force the sample
  services_test::LaunchOptions lo = WithGameData();
  lo.config["ABForcedSample"] = "force-water-city-dinos";
  // The development build and the forced sample are set up before the launch reads its options,
  // and dev stays in scope until the test ends.
  services_test::Launch launch(lo);
  Options o;
  o.setRoot = false;
  o.biome = 1;
  // With one template in the sample's folder, biome 1 leaves remainder 0, so MapAB0 is built and
  // not a second map.
  o.numberMapsAB = 1;
  GameScene s(launch.world, o);
  s.Frames(1);
  EXPECT_TRUE(s.game->ABForceWaterCityDinos());
  ASSERT_NE(s.game->map(), nullptr);
  EXPECT_EQ(s.game->map()->Owner().Name(), "MapAB0") << "one template in the sample's folder serves both biomes";
}
