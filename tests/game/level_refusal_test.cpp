// A level that could never end is not started: a map that cannot be built or
// has no rival leader (or no room for one) keeps the game on the home screen with the reason; stored
// levels out of range are clamped.
#include <unistd.h>

#include <climits>
#include <functional>
#include <optional>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/prefs/preferences.h"
#include "engine/ui/text.h"
#include "game_fixture.h"

using game_test::LocalGame;
using game_test::Options;

namespace fs = std::filesystem;

namespace {

// A copy of the test data whose first map is replaced (or removed).
struct DataCopy {
  // An empty optional removes the map file, while a string, even an empty one, becomes its whole
  // content, so the missing and empty cases stay distinct. Anything left at the same path is
  // cleared before the copy.
  explicit DataCopy(const std::optional<std::string>& map0) {
    fs::remove_all(root);
    fs::copy(game_test::DataRoot(), root, fs::copy_options::recursive);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before a test loads it.
    if (map0) std::ofstream(root / "Maps/Map0.json", std::ios::trunc) << *map0;
    else fs::remove(root / "Maps/Map0.json");
  }
  ~DataCopy() { fs::remove_all(root); }
  // Reads the map from the fixture directory and not from a copy, so the edits of one case never
  // reach the next.
  static std::string Map0() {
    std::ifstream in(game_test::DataRoot() + "/Maps/Map0.json");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Swaps the first occurrence only. If the pattern is not found, the test fails here and the text
  // comes back unchanged, so a reformatted fixture cannot pass for an edited one.
  static std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  }
  // The map with only its first `n` waypoints.
  static std::string KeepWaypoints(const std::string& text, size_t n) {
    nlohmann::json map = nlohmann::json::parse(text);
    // The list is cut from index n onward: 0 empties it and 2 keeps the first two. As the erased
    // range starts at begin + n, n must not exceed the number of waypoints.
    for (auto& child : map["children"])
      if (child["name"] == "WayPoints") child["children"].erase(child["children"].begin() + static_cast<long>(n), child["children"].end());
    return map.dump(1);
  }
  // The process id keeps test processes apart. Within one process each copy uses this same path,
  // so two of them must not be alive at once.
  fs::path root = fs::temp_directory_path() / ("dinoherd_refusal_" + std::to_string(::getpid()));
};

}  // namespace

TEST(LevelRefusal, AMapThatCannotBeBuiltOrHasNoRivalKeepsTheHomeScreenWithTheReason) {
  const std::string good = DataCopy::Map0();
  // Replace() looks for this text verbatim, so it has to match the layout of the fixture file down
  // to the spaces.
  const std::string leaders = R"("_prefabToSpawn": [
    {
     "template": "Leaders/TestLeader"
    },
    {
     "template": "Leaders/TestLeader"
    }
   ])";
  struct Case {
    const char* what;
    std::optional<std::string> map0;
    int biome;
    std::string reason;  // in the log and on the home screen
  };
  // Each reason is a fragment, since the full message may hold more, such as a path. The value
  // 1e999 is larger than a double can hold, so the JSON parser rejects it. Two waypoints are still
  // too few: ten allow at most eight rivals, and two leave room for none.
  const std::vector<Case> cases = {
      {"truncated", good.substr(0, good.size() / 2), 0, "Map0.json: line"},
      {"empty", "", 0, "Map0.json: line 1, column 1"},
      {"missing", std::nullopt, 0, "no map for biome 0: "},
      {"wrong type",
       DataCopy::Replace(good, "\"_dragonSpawn\": {\n    \"object\": \"DragonSpawn\"\n   }", "\"_dragonSpawn\": 5"), 0,
       "/components/0/_dragonSpawn: expected a reference"},
      {"number overflow", DataCopy::Replace(good, "\"type\": \"Map\",", "\"type\": \"Map\", \"_dragons\": 1e999,"), 0,
       "number overflow"},
      {"no leader templates", DataCopy::Replace(good, leaders, "\"_prefabToSpawn\": []"), 0,
       "no leader template for biome 0"},
      {"no leader template for the biome", DataCopy::Replace(good, leaders, R"("_prefabToSpawn": [{"template": "Leaders/TestLeader"}])"), 3,
       "no leader template for biome 3"},
      {"no waypoints", DataCopy::KeepWaypoints(good, 0), 0, "only 0 waypoints"},
      {"two waypoints", DataCopy::KeepWaypoints(good, 2), 0, "only 2 waypoints"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before the world, so the files are removed only after the world is destroyed. The
    // log capture also precedes the world, so it hears what is logged during loading.
    DataCopy data(c.map0);
    engine::LogCapture log;
    engine::World world;
    world.GetSystem<engine::Resources>().SetRoot(data.root);
    Options o;
    o.setRoot = false;
    o.biome = c.biome;
    o.numberMaps = 4;  // biome 3 is its own slot, Map3, a copy of Map0 below
    // Copied after the edit, so Map3 carries the shortened leader list as well. Biome 3 with 4
    // maps leaves remainder 3, which selects this file.
    if (c.biome == 3) fs::copy_file(data.root / "Maps/Map0.json", data.root / "Maps/Map3.json");
    game_test::GameScene s(world, o);
    s.Frames(2);
    ASSERT_EQ(s.game->state(), States::Home);
    // The reason is already known after the launch frames, before anyone presses play.
    const std::string why = s.game->LevelError();
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;

    s.game->state(States::Playing);  // what the play button writes
    s.game->state(States::Playing);  // pressed again
    s.Frames(30);
    EXPECT_EQ(s.game->state(), States::Home) << "a level that cannot end is not started";
    // The capture spans the launch and both writes, so one entry is the total for all of them.
    EXPECT_EQ(log.Count("Game: cannot start the level: "), 1) << "said once, not per press";
    // The label must be active as well as filled, because the text of a hidden label would tell
    // the player nothing.
    engine::SceneObject* label = s.home->Owner().Find("LevelError");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->ActiveInHierarchy());
    EXPECT_NE(label->GetComponent<engine::Text>()->text.find(c.reason), std::string::npos);
  }
}

TEST(LevelRefusal, StoredLevelsOutOfRangeAreClampedWithOneWarning) {
  struct Case {
    // Writes the bad value through the data manager, or straight into the preferences where the
    // stored type has to be a float.
    std::function<void(DataManager&)> store;
    int level;
  };
  const std::string key = "LEVEL1";
  // Levels run from 1 to MAX_LEVEL, so 0 and -5 become 1 and INT_MAX becomes MAX_LEVEL. A value of
  // another type is not converted: the text gives 1, and so does 3.5, not 3.
  const std::vector<Case> cases = {
      {[](DataManager& d) { d.SetInt(DataManager::LEVEL, 0); }, 1},
      {[](DataManager& d) { d.SetInt(DataManager::LEVEL, -5); }, 1},
      {[](DataManager& d) { d.SetInt(DataManager::LEVEL, INT_MAX); }, DataManager::MAX_LEVEL},
      {[](DataManager& d) { d.SetString(DataManager::LEVEL, "seven"); }, 1},
      {[](DataManager& d) { d.GetWorld().GetPreferences().SetFloat(d.GetKey(DataManager::LEVEL), 3.5f); }, 1},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    engine::LogCapture log;
    LocalGame g;
    auto& s = g.scene;
    // Stored before the first frame, so the launch has to build its map from the bad value.
    cases[i].store(*s.data);
    EXPECT_EQ(s.data->GetLevel(), cases[i].level);
    // The second read must return the same level without adding a second warning to the log.
    EXPECT_EQ(s.data->GetLevel(), cases[i].level);
    EXPECT_EQ(log.Count("DataManager: stored 'LEVEL1'"), 1) << "one warning";
    s.Frames(1);
    ASSERT_NE(s.game->map(), nullptr);
    EXPECT_GE(s.game->map()->NbIA(), 1) << "the clamped level has a rival to beat";
    // The dragon's value has level + 1 as a factor, which would overflow an int at INT_MAX. The
    // clamp keeps the sum, and so the value, positive.
    EXPECT_GT(s.game->map()->SpawnedDragon()->DragonValue(), 0) << "no overflow in the dragon's value";
    EXPECT_LE(s.data->NextLevel(), DataManager::MAX_LEVEL);
  }
}
