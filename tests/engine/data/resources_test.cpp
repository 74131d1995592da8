/*
 * Checks how resource paths turn into texts, assets and folder listings. Each test makes a
 * Fixture, which registers the test types, points the world's Resources at the test data and
 * captures the log. Failures are expected as an empty result together with an error text or a log
 * line, not as exceptions. The root belongs to each world, whereas the default root is shared by
 * the process.
 */
#include <gtest/gtest.h>

#include <optional>

#include "data_test_types.h"
#include "engine/core/log.h"
#include "engine/data/resources.h"
#include "engine/scene/world.h"

using data_test::Note;
using engine::Resources;
using engine::World;

namespace {

struct Fixture {
  Fixture() {
    data_test::RegisterTypes();
    res.SetRoot(DINOHERD_TEST_DATA_DIR "/resources");
  }
  World world;
  Resources& res = world.GetSystem<Resources>();
  engine::LogCapture log;
};

// Has no loader on purpose, to provoke the error for an unknown asset type.
struct Unregistered {};

}  // namespace

TEST(Resources, LoadTextPrefersJsonThenTxtThenTheExactName) {
  Fixture f;
  struct Case {
    const char* path;
    std::optional<std::string> text;
  };
  // Both pins the order of extensions, data.csv is found by its exact name, and Texts is a folder,
  // which yields no text.
  for (const Case& c : {Case{"Texts/Hello", "hello\n"}, Case{"Texts/Both", R"({"from": "json"})"},
                        Case{"Texts/data.csv", "a,b"}, Case{"Texts/Nope", std::nullopt},
                        Case{"Texts", std::nullopt}}) {
    EXPECT_EQ(f.res.LoadText(c.path), c.text) << c.path;
  }
}

TEST(Resources, PathsLeavingTheRootAreRefusedWithALogLine) {
  Fixture f;
  // ../secret.txt exists next to the root: only the refusal keeps it out.
  for (const std::string path : {"../secret", "Texts/../../secret", "/etc/hostname"}) {
    f.log.Clear();
    std::string error;
    EXPECT_EQ(f.res.LoadText(path), std::nullopt) << path;
    EXPECT_FALSE(f.res.LoadTemplate(path, &error)) << path;
    EXPECT_FALSE(f.res.LoadAsset(typeid(Note), path, &error)) << path;
    EXPECT_TRUE(f.res.LoadAll<Note>(path).empty()) << path;
    EXPECT_TRUE(f.res.LoadAllTemplates(path).empty()) << path;
    const std::string why = path[0] == '/' ? "is absolute" : "leaves the data root";
    // Five entry points were called and each must log its refusal once; the Clear above restarts
    // the count for every path.
    EXPECT_EQ(f.log.Count("resource path '" + path + "' " + why), 5) << path;
  }
}

TEST(Resources, AssetsLoadOnceByTypeAndPath) {
  Fixture f;
  auto b = f.res.Load<Note>("Notes/b");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->text, "b");
  // Compares pointers: the second load must return the same object, not an equal copy.
  EXPECT_EQ(f.res.Load<Note>("Notes/b"), b) << "cached";

  std::string error;
  EXPECT_FALSE(f.res.LoadAsset(typeid(Note), "Notes/nope", &error));
  EXPECT_NE(error.find("Note 'Notes/nope' not found"), std::string::npos) << error;
  EXPECT_FALSE(f.res.LoadAsset(typeid(Note), "Notes/bad", &error));
  EXPECT_NE(error.find("Notes/bad.note: not a note"), std::string::npos) << error;
  EXPECT_TRUE(f.log.Contains(error)) << "a file the loader rejects is logged";
  // Notes/b was loaded above, so only the type can be the reason for this failure.
  EXPECT_FALSE(f.res.LoadAsset(typeid(Unregistered), "Notes/b", &error));
  EXPECT_NE(error.find("asset type 'Unregistered' is not registered"), std::string::npos) << error;
}

TEST(Resources, LoadAllWalksSubfoldersInPathOrderAndTheLastOfARepeatedNameWins) {
  Fixture f;
  // Path order: a, b, bad (rejected by its loader), z/a. c.txt is not a note.
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& [name, note] : f.res.LoadAll<Note>("Notes")) got.emplace_back(name, note->text);
  // Names are file names without folder or extension, so a and z/a collide. The later one replaces
  // the earlier and takes its own place in the order, which puts it after b.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"b", "b"}, {"a", "deep a"}}));
  EXPECT_TRUE(f.log.Contains("Notes/bad.note: not a note"));
  EXPECT_EQ(f.res.LoadAll<Note>("Notes/z").size(), 1u);
  EXPECT_TRUE(f.res.LoadAll<Note>("NoSuchFolder").empty());
}

TEST(Resources, NewWorldsStartAtTheDefaultRoot) {
  const auto saved = Resources::DefaultRoot();
  EXPECT_EQ(saved, std::filesystem::path(DINOHERD_DATA_DIR));
  EXPECT_EQ(World().GetSystem<Resources>().Root(), saved);
  Resources::SetDefaultRoot(DINOHERD_TEST_DATA_DIR "/resources");
  World w;
  EXPECT_EQ(w.GetSystem<Resources>().LoadText("Texts/Hello"), "hello\n");
  // The default outlives this test, so it is put back for worlds made by later tests.
  Resources::SetDefaultRoot(saved);
}
