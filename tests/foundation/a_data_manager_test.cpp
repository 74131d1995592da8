/*
 * Checks ADataManager's typed reads and writes against the raw preferences of the same world.
 * Tests write through a store and look at the preferences underneath, or plant raw values and read
 * them back through the store, which pins down the key format and the stored text as well as the
 * round trip. Fixture gives each use its own world and store.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/core/log.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/world.h"
#include "foundation/a_data_manager.h"

namespace {

struct Store : ADataManager {
  Store() : ADataManager("", 1) {}
};
struct Prefixed : ADataManager {
  Prefixed() : ADataManager("QV_", -2) {}
};

struct Fixture {
  engine::World world;
  // Built from world, so world has to stay declared above it.
  Store* store = world.CreateObject("store")->AddComponent<Store>();
  engine::Preferences& prefs = world.GetPreferences();
};

}  // namespace

TEST(ADataManager, KeysArePrefixKeyAndDecimalVersion) {
  Fixture f;
  f.store->SetInt("LEVEL", 4);
  EXPECT_EQ(f.store->GetInt("LEVEL", 1), 4);
  EXPECT_EQ(f.prefs.GetInt("LEVEL1", 0), 4);
  EXPECT_EQ(f.store->GetInt("LEVEL1", 0), 0) << "reads LEVEL11";
  EXPECT_EQ(f.store->GetKey("NUMCHARACTER3"), "NUMCHARACTER31");
  auto* p = f.world.CreateObject("p")->AddComponent<Prefixed>();
  EXPECT_EQ(p->GetKey("K"), "QV_K-2");
}

TEST(ADataManager, BoolsAreOneOrZeroAndAnythingElseReadsFalse) {
  Fixture f;
  EXPECT_TRUE(f.store->GetBool("k", true));
  EXPECT_FALSE(f.store->GetBool("k", false));
  // A 2 is neither stored form of a bool, and it reads false even though the default passed is
  // true: the default stands in only for an absent key.
  f.store->SetInt("k", 2);
  EXPECT_FALSE(f.store->GetBool("k", true));
  f.store->SetBool("k", true);
  EXPECT_EQ(f.prefs.GetInt("k1", 0), 1);
  EXPECT_TRUE(f.store->GetBool("k", false));
}

TEST(ADataManager, ArraysAndMapsAreCompactJson) {
  Fixture f;
  EXPECT_TRUE(f.store->GetArray<int>("L", "[]").empty());
  f.store->SetArray<int>("L", {5, 2});
  EXPECT_EQ(f.prefs.GetString("L1", ""), "[5,2]");
  EXPECT_EQ(f.store->GetArray<int>("L", "[]"), (std::vector<int>{5, 2}));
  const std::map<std::string, double> m{{"a", 0.5}, {"b", 2.25}};
  f.store->SetObject("M", m);
  EXPECT_EQ(f.prefs.GetString("M1", ""), R"({"a":0.5,"b":2.25})");
  EXPECT_EQ((f.store->GetObject<std::map<std::string, double>>("M", "{}")), m);
}

TEST(ADataManager, StoredTextThatIsNotValidForTheTypeReturnsTheDefaultWithAWarning) {
  // Plain text, truncated JSON, an object where an array is expected, and an array with elements
  // of the wrong type.
  for (const std::string stored : {"not json", "[1,", R"({"a":1})", R"(["x","y"])"}) {
    Fixture f;
    f.prefs.SetString("L1", stored);
    engine::LogCapture log;
    EXPECT_EQ(f.store->GetArray<int>("L", "[7]"), (std::vector<int>{7})) << stored;
    EXPECT_EQ(log.Count("L1"), 1) << "the warning names the stored key";
  }
}

TEST(ADataManager, TwoStoresWithTheSameNamespaceShareValues) {
  Fixture f;
  auto* twin = f.world.CreateObject("twin")->AddComponent<Store>();
  f.store->SetString("PSEUDO", "Rex");
  EXPECT_EQ(twin->GetString("PSEUDO", "Player"), "Rex");
}
