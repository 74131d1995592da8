#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/prefs/preferences.h"

namespace fs = std::filesystem;

namespace {

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/dinoherd-prefs-XXXXXX";
    _path = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(_path, ec);
  }
  std::string File(const std::string& name) const { return (fs::path(_path) / name).string(); }
  const fs::path& Path() const { return _path; }

 private:
  fs::path _path;
};

}  // namespace

TEST(Preferences, KeysHoldOneKindAndAbsentOrOtherKindsReadTheDefault) {
  auto p = engine::OpenPreferencesInMemory();
  EXPECT_FALSE(p->HasKey("a"));
  EXPECT_EQ(p->GetInt("a", 7), 7);
  p->SetInt("a", 3);
  EXPECT_EQ(p->GetInt("a", 7), 3);
  EXPECT_EQ(p->GetString("a", "x"), "x") << "an integer is not a string";
  p->SetString("a", "text with 'quotes' and ; DROP TABLE prefs; --");
  EXPECT_EQ(p->GetString("a", ""), "text with 'quotes' and ; DROP TABLE prefs; --");
  EXPECT_EQ(p->GetInt("a", 9), 9) << "writing another kind replaces the value";
  p->SetFloat("f", 0.25f);
  EXPECT_FLOAT_EQ(p->GetFloat("f", 1.0f), 0.25f);
  p->DeleteKey("f");
  EXPECT_FALSE(p->HasKey("f"));
  p->DeleteAll();
  EXPECT_FALSE(p->HasKey("a"));
}

TEST(Preferences, ValuesPersistAcrossReopening) {
  TempDir dir;
  const std::string file = dir.File("prefs.sqlite");
  {
    auto p = engine::OpenPreferencesFile(file);
    p->SetInt("LEVEL1", 4);
    p->SetString("NAME", "Rex");
  }
  auto p = engine::OpenPreferencesFile(file);
  EXPECT_EQ(p->GetInt("LEVEL1", 1), 4);
  EXPECT_EQ(p->GetString("NAME", ""), "Rex");
}

TEST(Preferences, AWriteThatReturnedSurvivesAKilledProcess) {
  TempDir dir;
  const std::string file = dir.File("prefs.sqlite");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    auto p = engine::OpenPreferencesFile(file);
    for (int i = 0; i < 50; ++i) p->SetInt("counter", i);
    p->SetString("last", "written");
    const char ok = 1;
    (void)!write(ready[1], &ok, 1);
    for (;;) pause();  // killed here, without closing the store
  }
  close(ready[1]);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  auto p = engine::OpenPreferencesFile(file);
  EXPECT_EQ(p->GetInt("counter", -1), 49);
  EXPECT_EQ(p->GetString("last", ""), "written");
}

TEST(Preferences, ACorruptFileIsKeptAsideAndAnEmptyStoreStarts) {
  TempDir dir;
  const std::string file = dir.File("prefs.sqlite");
  {
    std::ofstream out(file, std::ios::binary);
    out << "this is not an SQLite database, just garbage bytes " << std::string(4096, '\x7f');
  }
  engine::LogCapture capture;
  auto p = engine::OpenPreferencesFile(file);
  EXPECT_FALSE(p->HasKey("anything"));
  p->SetInt("fresh", 1);
  EXPECT_EQ(p->GetInt("fresh", 0), 1);
  ASSERT_TRUE(fs::exists(file + ".corrupt"));
  std::ifstream kept(file + ".corrupt", std::ios::binary);
  std::string head(12, '\0');
  kept.read(head.data(), 12);
  EXPECT_EQ(head, "this is not ") << "the damaged file is renamed, not rewritten";
  ASSERT_EQ(capture.Count(file + ".corrupt"), 1);
  EXPECT_TRUE(capture.Contains("'" + file + "'")) << "the warning names both paths";
}

TEST(Preferences, AFileThatCannotBeOpenedFallsBackWithAWarning) {
  TempDir dir;
  const std::string path = dir.File("a-directory");
  fs::create_directories(path);
  engine::LogCapture capture;
  auto p = engine::OpenPreferencesFile(path);
  p->SetInt("k", 2);
  EXPECT_EQ(p->GetInt("k", 0), 2);
  EXPECT_TRUE(fs::is_directory(path + ".corrupt")) << "kept aside under a new name, not deleted";
  EXPECT_GE(capture.Count(path), 1);
}
