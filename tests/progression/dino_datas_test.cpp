// The dinosaur catalog as templates configure it: lookups in list order, the
// variant that has no list, a second catalog, bad records; and the shipped
// catalogs and step tables, which must fit together.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "engine/scene/world.h"
#include "progression/dino_datas.h"
#include "progression/features_unlock_lvl.h"
#include "progression/locked_dino.h"
#include "progression/selectable_character.h"
#include "register_components.h"
#include "services/i18n_flag.h"

namespace {

DinoDatas* Catalog(engine::World& w, const std::string& variants, std::string& error) {
  RegisterAllComponents();
  w.GetSystem<engine::Resources>().SetRoot(DINOHERD_SOURCE_DATA_DIR);
  const std::string text = R"({"name": "Catalog", "components": [{"type": "DinoDatas", "allDinoDatas": )" + variants + "}]}";
  auto tpl = engine::ParseTemplate(w, "Progression/Test", "Progression/Test.json", text, error);
  if (!tpl) return nullptr;
  engine::SceneObject* o = engine::Instantiate(w, tpl, {}, &error);
  return o ? o->GetComponent<DinoDatas>() : nullptr;
}

}  // namespace

TEST(DinoDatas, LookupsTakeTheFirstEntryOfAKeyAndTheEntriesAreShared) {
  engine::World w;
  std::string error;
  DinoDatas::ResetInstance();
  // Outside the A/B sample the variant is 0; a catalog with one list serves it.
  DinoDatas* c = Catalog(w, R"([{"dinoDatas": [
      {"_key": 4, "_sprite": "A", "_prefab": {"template": "Leaders/Trike"}, "_isWater": true},
      {"_key": 4, "_sprite": "B"}, {"_key": 2, "_isUnlockableOnMenu": true}]}])",
                         error);
  ASSERT_TRUE(c) << error;
  EXPECT_EQ(DinoDatas::Instance(), c);
  ASSERT_EQ(c->GetAllDinoDatas().size(), 3u);
  ASSERT_TRUE(c->GetDinoData(4));
  EXPECT_EQ(c->GetDinoData(4)->Sprite(), "A");
  EXPECT_TRUE(c->GetDinoData(4)->IsWater());
  EXPECT_TRUE(c->GetDinoData(4)->Prefab());
  EXPECT_EQ(c->GetDinoData(7), nullptr);
  EXPECT_TRUE(c->GetDinoData(2)->IsDisplayable());
  c->GetDinoData(2)->IsUnlocked(true);
  EXPECT_TRUE(c->GetAllDinoDatas()[2]->IsUnlocked()) << "entries are shared, not copied";

  std::string second;
  DinoDatas* other = Catalog(w, R"([])", second);
  ASSERT_TRUE(other) << second;
  w.Step(0.02f);
  EXPECT_EQ(DinoDatas::Instance(), c) << "the second catalog removed itself";
  EXPECT_EQ(DinoDatas::Instance()->GetAllDinoDatas().size(), 3u);

  DinoDatas::ResetInstance();
  engine::World empty;
  DinoDatas* none = Catalog(empty, "[]", error);
  ASSERT_TRUE(none) << error;
  EXPECT_TRUE(none->GetAllDinoDatas().empty());
  EXPECT_EQ(none->GetDinoData(1), nullptr);
}

TEST(DinoDatas, BadRecordsAreRefusedWithTheirPath) {
  struct Case {
    const char* variants;
    const char* message;
  };
  for (const Case c : {Case{R"([{"dinoDatas": [{"key": 1}]}])", "/allDinoDatas/0: dinoDatas: [0]: key: unknown key"},
                       Case{R"([{"dinoDatas": [{"_key": "1"}]}])", "_key: expected an integer"},
                       Case{R"([{"dinoDatas": [{"_prefab": {"template": "Dinos/Follower1"}}]}])",
                            "no root component of the field's type"},
                       Case{R"([{"list": []}])", "list: unknown key"}}) {
    SCOPED_TRACE(c.variants);
    engine::World w;
    std::string error;
    EXPECT_EQ(Catalog(w, c.variants, error), nullptr);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// The scene's two catalogs and two step tables: each variant has ten or more
// dinosaurs, three or more of them water ones, every one with its own icon,
// template, power and camera distance; its table starts with one dinosaur at 0,
// names only dinosaurs of the same variant, and spaces the early steps 2 to 4
// wins apart and the later ones wider.
TEST(DinoDatas, TheShippedCatalogsAndStepTablesFitTogether) {
  engine::World w;
  RegisterAllComponents();
  RegisterI18nFlagAssetType();
  auto& res = w.GetSystem<engine::Resources>();
  res.SetRoot(DINOHERD_SOURCE_DATA_DIR);
  const nlohmann::json catalog = nlohmann::json::parse(*res.LoadText("Progression/Catalog"));
  const nlohmann::json unlocks = nlohmann::json::parse(*res.LoadText("Progression/Unlocks"));
  const auto& variants = catalog["components"][0]["allDinoDatas"];
  const auto& tables = unlocks["components"][0]["featuresUnlockables"];
  ASSERT_EQ(variants.size(), 2u);
  ASSERT_EQ(tables.size(), 2u);
  for (size_t v = 0; v < 2; ++v) {
    SCOPED_TRACE("variant " + std::to_string(v));
    std::set<int> keys;
    std::set<std::string> icons, templates, nicknames;
    int water = 0;
    for (const auto& d : variants[v]["dinoDatas"]) {
      keys.insert(d["_key"].get<int>());
      icons.insert(d["_sprite"].get<std::string>());
      EXPECT_TRUE(res.Load<I18nFlag>(d["_sprite"].get<std::string>())) << d["_sprite"];
      const std::string path = d["_prefab"]["template"];
      templates.insert(path);
      engine::TemplatePtr tpl = res.LoadTemplate(path);
      ASSERT_TRUE(tpl) << path;
      EXPECT_TRUE(tpl->RootHas(typeid(SelectableCharacter))) << path;
      for (const auto& comp : tpl->Json()["components"]) {
        if (comp["type"] == "SelectableCharacter") nicknames.insert(comp["nickname"].get<std::string>());
        if (comp["type"] == "DinoLeader") {
          EXPECT_NE(comp.value("_power", 0), 0) << path;
        }
      }
      water += d.value("_isWater", false);
    }
    const size_t n = variants[v]["dinoDatas"].size();
    EXPECT_GE(n, 10u);
    EXPECT_GE(water, 3);
    EXPECT_EQ(keys.size(), n);
    EXPECT_EQ(icons.size(), n);
    EXPECT_EQ(templates.size(), n);
    EXPECT_EQ(nicknames.size(), n);

    const auto& steps = tables[v]["lockedFeatures"];
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[0]["threshold"], 0);
    EXPECT_EQ(steps[0]["features"].size(), 1u);
    int previous = 1;  // the first threshold a player stands on
    int previousGap = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
      for (const auto& f : steps[i]["features"]) EXPECT_TRUE(keys.count(f["_key"].get<int>())) << f;
      if (i == 0) continue;
      const int t = steps[i]["threshold"];
      const int gap = t - previous;
      if (i <= 3) {
        EXPECT_GE(gap, 2) << "step " << t;
        EXPECT_LE(gap, 4) << "step " << t;
      }
      EXPECT_GE(gap, previousGap) << "steps never come closer together, step " << t;
      previous = t;
      previousGap = gap;
    }
  }
}
