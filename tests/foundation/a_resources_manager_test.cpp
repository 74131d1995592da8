/*
 * Runs AResourcesManager against real files in a temporary directory. SetUp registers a component
 * type and a text asset type, writes the assets, points the world's resources at the directory and
 * adds the loader. The tests then look up single assets by path and whole folders by name,
 * capturing the log to check what is and isn't reported.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/data/component_registry.h"
#include "engine/data/resources.h"
#include "engine/scene/world.h"
#include "foundation/a_resources_manager.h"
#include "services/qv_log_categories.h"

namespace fs = std::filesystem;

namespace {

struct MapMarker : engine::Component {};

// A text asset so the loader can be shown with something other than templates.
struct Note {
  std::string text;
};

struct Loader : AResourcesManager {};

class ResourcesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dinoherd-res-XXXXXX";
    // mkdtemp fills in the X's in place, so tmpl must be a writable array and not a pointer to a
    // literal.
    root = mkdtemp(tmpl);
    engine::ComponentRegistry::Instance().Register<MapMarker>("MapMarker");
    engine::Resources::RegisterAssetType<Note>({".note"}, [](const fs::path& p, std::string&) {
      std::ifstream in(p);
      return std::make_shared<const Note>(Note{std::string(std::istreambuf_iterator<char>(in), {})});
    });
    Write("Maps/Map0.json", R"({"name": "Map0", "components": [{"type": "MapMarker"}]})");
    Write("Maps/Plain.json", R"({"name": "Plain"})");
    Write("Notes/a/Hello.note", "first");
    // The same file name in two folders, so that the dictionary meets the key Hello twice.
    Write("Notes/b/Hello.note", "second");
    Write("Notes/b/Other.note", "other");
    world.GetSystem<engine::Resources>().SetRoot(root);
    loader = world.CreateObject("loader")->AddComponent<Loader>();
    // The active categories are global state, so they are reset both before and after each test.
    SetActiveLogCategories(QVLogNone);
  }
  void TearDown() override {
    SetActiveLogCategories(QVLogNone);
    // With an error code, a failed removal doesn't throw out of the teardown.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void Write(const std::string& rel, const std::string& text) {
    // ofstream doesn't create missing folders.
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << text;
  }
  fs::path root;
  engine::World world;
  Loader* loader = nullptr;
};

}  // namespace

TEST_F(ResourcesFixture, LoadFindsTemplatesByTheirRootComponentAndMissingOnesSilently) {
  engine::LogCapture log;
  EXPECT_TRUE(loader->Load<MapMarker>("Maps/Map0"));
  EXPECT_FALSE(loader->Load<MapMarker>("Maps/Plain")) << "a template without the component is not a MapMarker";
  EXPECT_FALSE(loader->Load<MapMarker>("Maps/Map9"));
  EXPECT_FALSE(loader->Load<Note>("Notes/none"));
  EXPECT_TRUE(log.Lines().empty()) << "missing assets are the caller's to handle";
}

TEST_F(ResourcesFixture, DictionaryKeepsTheLastLoadedOfARepeatedNameAndLogsItsCountWhenAsked) {
  engine::LogCapture quiet;
  auto notes = loader->LoadDictionary<Note>("Notes");
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes["Hello"]->text, "second");
  EXPECT_TRUE(quiet.Lines().empty()) << "the ResourceLoad category is off";

  SetActiveLogCategories(ResourceLoad);
  engine::LogCapture log;
  loader->LoadDictionary<Note>("Notes");
  // The 2 counts distinct names, not the three files read.
  EXPECT_EQ(log.Count("[Morvane - Ressource Loader] [Notes] : 2 Note load !"), 1);
}
