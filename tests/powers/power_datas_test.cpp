/*
 * Checks how a power table is read from JSON and searched by power. Each test passes the text of a
 * `_datas` array to Table, which wraps it in a one-component template, parses it and instantiates
 * it in the test's own world. Lookups then go through GetData, while refused input is judged by
 * the error text. The last test takes the array out of the real game scene and sends it down the
 * same path, so shipped data meets the same parser as the handwritten cases.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "engine/scene/world.h"
#include "powers/power_datas.h"
#include "register_components.h"
#include "services/i18n_flag.h"

namespace {

// Builds a power table from the JSON of its `_datas` field; null with `error` when
// the template is refused.
PowerDatas* Table(engine::World& w, const std::string& datas, std::string& error) {
  RegisterAllComponents();
  // The instance is static and not tied to one world, so it is cleared before each build; one test
  // below builds two tables in a row.
  PowerDatas::ResetInstance();
  const std::string text = R"({"name": "PowerTable", "components": [{"type": "PowerDatas", "_datas": )" + datas + "}]}";
  auto tpl = engine::ParseTemplate(w, "Powers/Test", "Powers/Test.json", text, error);
  if (!tpl) return nullptr;
  engine::SceneObject* o = engine::Instantiate(w, tpl, {}, &error);
  return o ? o->GetComponent<PowerDatas>() : nullptr;
}

}  // namespace

TEST(PowerDatas, GetDataReturnsTheFirstRecordOfThePowerInConfiguredOrder) {
  engine::World w;
  std::string error;
  PowerDatas* t = Table(w, R"([
      {"_key": 1, "_sprite": "Sprites/Powers/Speed", "_power": 1},
      {"_key": 2, "_sprite": "Sprites/Powers/Giant", "_power": 2},
      {"_key": 7, "_sprite": "Sprites/Powers/Other", "_power": 1},
      {"_sprite": "Sprites/Powers/Fly", "_power": 3}])",
                        error);
  ASSERT_TRUE(t) << error;
  EXPECT_EQ(PowerDatas::Instance(), t);

  // Keys 1 and 7 both carry power 1. The earlier one in the array wins, so the key is 1.
  const PowerData* speed = t->GetData(Powers::Speed);
  ASSERT_TRUE(speed);
  EXPECT_EQ(speed->Key(), 1);
  EXPECT_EQ(speed->Sprite(), "Sprites/Powers/Speed");
  EXPECT_EQ(speed->Power(), Powers::Speed);
  ASSERT_TRUE(t->GetData(Powers::Fly));
  EXPECT_EQ(t->GetData(Powers::Fly)->Key(), 0);  // a missing key keeps its default
  // A power without a record gives null, not a default record, so callers have to check.
  EXPECT_EQ(t->GetData(Powers::Magnet), nullptr);
  EXPECT_EQ(t->GetData(Powers::None), nullptr);
}

TEST(PowerDatas, NoneHasARecordOnlyWhenOneIsConfigured) {
  engine::World w;
  std::string error;
  PowerDatas* t = Table(w, R"([{"_key": 9, "_sprite": "Sprites/Powers/None", "_power": 0}])", error);
  ASSERT_TRUE(t) << error;
  ASSERT_TRUE(t->GetData(Powers::None));
  EXPECT_EQ(t->GetData(Powers::None)->Key(), 9);
  // An empty array is a valid table: it builds, and every lookup in it finds nothing.
  PowerDatas* empty = Table(w, "[]", error);
  ASSERT_TRUE(empty) << error;
  EXPECT_EQ(empty->GetData(Powers::None), nullptr);
}

TEST(PowerDatas, BadRecordsAreRefusedWithTheirPath) {
  struct Case {
    const char* datas;
    const char* message;
  };
  // The number in the path is the record's index from 0: in the second case record 0 is fine, so
  // the error points at /_datas/1. When the value is not an array there is no index to give.
  for (const Case c : {Case{R"([{"_key": 1, "_power": 9}])", "/_datas/0: _power: power 9 is not one of"},
                       Case{R"([{"_power": 1}, {"_power": -1}])", "/_datas/1: _power: power -1"},
                       Case{R"([{"_sprite": 3}])", "/_datas/0: _sprite: expected a string"},
                       Case{R"([{"_key": 1.5}])", "/_datas/0: _key: expected an integer"},
                       Case{R"([{"power": 1}])", "/_datas/0: power: unknown key"},
                       Case{R"([5])", "/_datas/0: expected a power record"}, Case{R"({"_power": 1})", "/_datas: expected an array"}}) {
    SCOPED_TRACE(c.datas);
    engine::World w;
    std::string error;
    EXPECT_EQ(Table(w, c.datas, error), nullptr);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_NE(error.find("Powers/Test.json"), std::string::npos) << error;
  }
}

// The game scene's table: every power the button can show has a record, and its
// icon is a drawable sprite file.
TEST(PowerDatas, TheGameSceneGivesEveryPowerAnIconThatLoads) {
  engine::World w;
  auto& res = w.GetSystem<engine::Resources>();
  res.SetRoot(DINOHERD_SOURCE_DATA_DIR);
  RegisterI18nFlagAssetType();
  const std::optional<std::string> scene = res.LoadText("Scenes/Game");
  ASSERT_TRUE(scene);
  const nlohmann::json root = nlohmann::json::parse(*scene);
  nlohmann::json datas;
  // Only direct children of the scene root are searched; a table nested deeper would leave `datas`
  // null and fail the assertion below.
  for (const auto& child : root.value("children", nlohmann::json::array()))
    for (const auto& c : child.value("components", nlohmann::json::array()))
      if (c.value("type", "") == "PowerDatas") datas = c["_datas"];
  ASSERT_FALSE(datas.is_null()) << "no PowerDatas in Scenes/Game";

  std::string error;
  PowerDatas* t = Table(w, datas.dump(), error);
  ASSERT_TRUE(t) << error;
  // This list is kept by hand, without None, so a new power is covered only once it is added here.
  for (Powers p : {Powers::Speed, Powers::Giant, Powers::Fly, Powers::Magnet, Powers::Vision}) {
    SCOPED_TRACE(static_cast<int>(p));
    const PowerData* d = t->GetData(p);
    ASSERT_TRUE(d);
    std::shared_ptr<const I18nFlag> icon = res.Load<I18nFlag>(d->Sprite());
    ASSERT_TRUE(icon) << d->Sprite();
    // Loading alone is not enough, since an icon without rectangles would draw nothing.
    EXPECT_FALSE(icon->Rectangles().empty());
  }
}
