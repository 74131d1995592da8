/*
 * Runs the preferences store against real SQLite files, a killed process and faults in the storage
 * below it. A test usually gets its own TempDir, opens a store on a path inside it, and judges the
 * result by reading back, by opening the file again or by looking at what lies beside it. Defaults
 * passed to the getters differ from the stored values, so a lost value cannot pass for a kept one.
 * A LogCapture has to exist before the open whose messages it counts, and a StorageFault before
 * the connection it should affect.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "engine/core/log.h"
#include "engine/prefs/preferences.h"
#include "faulty_vfs.h"

namespace fs = std::filesystem;

namespace {

// A new directory for one test, removed with all its contents at the end. Declare it before the
// stores that use it: locals are destroyed in reverse order, so the stores close first.
class TempDir {
 public:
  TempDir() {
    // A writable array, because mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/dinoherd-prefs-XXXXXX";
    _path = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload reports a failed removal instead of throwing, which in a destructor
    // would end the process.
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
  // Quotes and SQL inside a value must come back character for character, which fails if the text
  // is ever pasted into a statement.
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
    // The block closes the first store, so the reads below can only be answered from the file.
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
  // The child reports through this pipe once all its writes have returned; killing it earlier
  // would prove nothing about them.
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
    // The child must never leave this branch: returning would run destructors and the rest of the
    // test a second time.
    for (;;) pause();  // killed here, without closing the store
  }
  // With the parent's copy of the write end closed, a child that dies early gives read an end of
  // file (0) and a failed assertion, not an endless wait.
  close(ready[1]);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  // Waiting until the child is gone ensures that its file locks are released before the store is
  // opened again.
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
  // The closing quote right after the path keeps the longer '.corrupt' name from satisfying this
  // check.
  EXPECT_TRUE(capture.Contains("'" + file + "'")) << "the warning names both paths";
}

// Only a damaged file is moved aside; each kind of damage is named.
TEST(Preferences, OnlyDamageMovesTheFileAside) {
  struct Case {
    const char* what;
    std::function<void(const std::string& file)> make;
    const char* reason;
  };
  // Runs raw statements on the file without the store. A failed ASSERT returns from this lambda
  // only, so the calling test goes on.
  auto sql = [](const std::string& file, const char* statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, statements, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  };
  const std::vector<Case> cases = {
      {"not a database",
       [](const std::string& f) { std::ofstream(f, std::ios::binary) << "garbage " << std::string(4096, '\x7f'); },
       "file is not a database"},
      {"a prefs table of other columns",
       [&](const std::string& f) { sql(f, "CREATE TABLE prefs(name TEXT, score REAL); INSERT INTO prefs VALUES('a', 1);"); },
       "its tables are not those of a preferences store"},
      {"a damaged page",
       [&](const std::string& f) {
         {
           auto p = engine::OpenPreferencesFile(f);
           // 400 values of 200 bytes are about 80 kB, far more than one 4096-byte page, so the
           // second page is certainly in use when it is overwritten.
           for (int i = 0; i < 400; ++i) p->SetString("key" + std::to_string(i), std::string(200, 'x'));
         }
         // Opening for both in and out keeps the contents; out alone would truncate the file.
         std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
         io.seekp(4096 + 8);  // inside the second page's header
         io << std::string(64, '\xff');
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string file = dir.File("prefs.sqlite");
    c.make(file);
    engine::LogCapture capture;
    auto p = engine::OpenPreferencesFile(file);
    ASSERT_TRUE(fs::exists(file + ".corrupt")) << "kept aside under a new name, not deleted";
    EXPECT_EQ(capture.Count("kept it as '" + file + ".corrupt'"), 1);
    // A case with a reason needs it logged exactly once; one without compares the count with
    // itself and so leaves the wording open.
    EXPECT_EQ(capture.Count(c.reason), c.reason[0] ? 1 : capture.Count(""));
    EXPECT_FALSE(p->HasKey("key1"));
    p->SetInt("fresh", 1);
    EXPECT_EQ(p->GetInt("fresh", 0), 1);
    EXPECT_TRUE(p->CanSave());
    EXPECT_EQ(p->FilePath(), file);
  }
}

// A full disk, a read-only file or folder, a lock or a path that is a folder
// are trouble, not damage: the file stays, what it holds is read, and the
// store says progress cannot be saved.
TEST(Preferences, StorageTroubleKeepsTheFileAndItsProgressReadable) {
  struct Case {
    const char* what;
    prefs_test::Fault fault;  // from the file system
    bool lock;                // another connection holds the write lock
    bool readable;            // the stored level is read
    bool canSave;  // known at opening; otherwise the first refused write says it
  };
  const std::vector<Case> cases = {
      {"full disk", prefs_test::Fault::FullDisk, false, true, false},
      {"read-only file or folder", prefs_test::Fault::ReadOnly, false, true, false},
      {"locked by another program", prefs_test::Fault::None, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string file = dir.File("prefs.sqlite");
    // The temporary store closes at the end of this statement, so level 3 is on disk before any
    // lock or fault begins.
    engine::OpenPreferencesFile(file)->SetInt("LEVEL1", 3);
    sqlite3* holder = nullptr;
    if (c.lock) {
      ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
      // IMMEDIATE takes the write lock at once, while a plain BEGIN would wait for the first
      // write. Other connections can still read.
      ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    engine::LogCapture capture;
    {
      // Declared before the store, so that the store opens under the fault and closes before the
      // fault is lifted; the wrapped file system must outlive its connections.
      prefs_test::StorageFault fault(c.fault);
      auto p = engine::OpenPreferencesFile(file);
      EXPECT_EQ(p->GetInt("LEVEL1", 1), c.readable ? 3 : 1);
      EXPECT_EQ(p->CanSave(), c.canSave);
      p->SetInt("LEVEL1", 4);  // a locked store waits 2 s before it gives up
      EXPECT_EQ(p->FailedWrites(), 1);
      // One message in total, whether the trouble was known at opening or came with the refused
      // write. A store that warned at opening does not repeat it for the write.
      EXPECT_EQ(capture.Count("progress cannot be saved"), 1) << "said once, plainly";
      EXPECT_EQ(capture.Count(".corrupt"), 0);
    }
    // Closing the holder rolls back its open transaction and frees the lock for the check below.
    if (holder) sqlite3_close(holder);
    EXPECT_FALSE(fs::exists(file + ".corrupt"));
    EXPECT_EQ(engine::OpenPreferencesFile(file)->GetInt("LEVEL1", 1), 3) << "the stored progress is intact";
  }
}

TEST(Preferences, APathThatCannotBeAFileLeavesItAndRunsInMemory) {
  TempDir dir;
  const std::string path = dir.File("a-directory");
  fs::create_directories(path);
  engine::LogCapture capture;
  auto p = engine::OpenPreferencesFile(path);
  p->SetInt("k", 2);
  EXPECT_EQ(p->GetInt("k", 0), 2);
  EXPECT_TRUE(fs::is_directory(path)) << "left as it is";
  EXPECT_FALSE(fs::exists(path + ".corrupt"));
  // The value set above was readable, yet the store admits that it will not last.
  EXPECT_FALSE(p->CanSave());
  EXPECT_EQ(p->FilePath(), "") << "nothing may be kept next to a file that is not there";
  EXPECT_EQ(capture.Count("progress cannot be saved"), 1);
}

TEST(Preferences, QueuedDocumentsAreRowsThatTwoStoresOnOneFileShare) {
  TempDir dir;
  const std::string file = dir.File("prefs.sqlite");
  auto a = engine::OpenPreferencesFile(file);
  auto b = engine::OpenPreferencesFile(file);
  EXPECT_TRUE(a->QueueDocument("s1", "{1}", 3));
  EXPECT_TRUE(b->QueueDocument("s2", "{2}", 3));
  // Replacing keeps the document's place in the queue, so s1 is still the oldest when the bound is
  // reached.
  EXPECT_TRUE(a->QueueDocument("s1", "{1b}", 3)) << "same key: replaced in place";
  std::vector<std::string> dropped;
  // The bound is 3: s1, s2 and s3 just fit and nothing is dropped. Adding s4 makes four, so s1
  // goes. One vector collects from both calls, which shows that only the second dropped something.
  EXPECT_TRUE(b->QueueDocument("s3", "{3}", 3, &dropped));
  EXPECT_TRUE(a->QueueDocument("s4", "{4}", 3, &dropped));
  EXPECT_EQ(dropped, std::vector<std::string>{"s1"}) << "the oldest past the bound";
  std::vector<std::string> keys;
  for (const auto& d : a->QueuedDocuments()) keys.push_back(d.key + d.document);
  EXPECT_EQ(keys, (std::vector<std::string>{"s2{2}", "s3{3}", "s4{4}"}));
  // The failure count belongs to the shared row: b raises it to 1, then a to 2. A key that is not
  // queued gives 0.
  EXPECT_EQ(b->MarkDocumentFailed("s3"), 1);
  EXPECT_EQ(a->MarkDocumentFailed("s3"), 2);
  EXPECT_EQ(a->MarkDocumentFailed("gone"), 0);
  EXPECT_TRUE(b->RemoveQueuedDocument("s2"));
  EXPECT_FALSE(a->RemoveQueuedDocument("s2"));
  EXPECT_FALSE(a->HasQueuedDocument("s2"));
  EXPECT_TRUE(a->HasQueuedDocument("s4"));
}
