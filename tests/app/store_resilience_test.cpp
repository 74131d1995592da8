// The preferences file under real runs of the executable: two instances that
// share it while offline lose no session, and a run killed at any moment leaves
// a store that opens with its progress.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/prefs/preferences.h"
#include "support/local_http_server.h"

namespace fs = std::filesystem;
using testing_support::LocalHttpServer;

namespace {

// Each instance gets its own directory: the process id separates test programs running side by
// side, the counter separates instances within one process.
struct Dir {
  Dir() {
    static int n = 0;
    path = fs::temp_directory_path() / ("dinoherd_store_" + std::to_string(getpid()) + "_" + std::to_string(n++));
    fs::create_directories(path);
  }
  ~Dir() {
    // The error-code overload reports a failed removal in `ec` instead of throwing out of a
    // destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

// Starts the game headless; the services server address (empty: none) is set
// through the environment, as an installed game would get it.
pid_t Start(const std::vector<std::string>& args, const std::string& server) {
  const pid_t pid = fork();
  // The parent leaves here with the child's pid; the child never returns from this function, since
  // it either becomes the game or exits below.
  if (pid != 0) return pid;
  // Set after the fork, so neither the test process nor a later child inherits the address.
  if (!server.empty()) setenv("DINOHERD_URL_PROD", (server + "/v").c_str(), 1);
  freopen("/dev/null", "w", stdout);
  freopen("/dev/null", "w", stderr);
  std::vector<char*> argv{const_cast<char*>(DINOHERD_BINARY)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(DINOHERD_BINARY, argv.data());
  // Reached only when execv fails. _exit skips the exit handlers and buffered output copied from
  // the test process, and 127 shows up in Wait as a failed run.
  _exit(127);
}

// Reaps the child and folds its end into one number: an exit code as it is, a death by signal as a
// negative, so SIGKILL gives -9.
int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

std::vector<std::string> Autoplay(const std::string& prefs, int levels, int seed) {
  return {"--headless", "--autoplay", "--levels", std::to_string(levels), "--seed", std::to_string(seed),
          "--prefs", prefs};
}

std::set<std::string> QueuedKeys(const std::string& prefs) {
  std::set<std::string> keys;
  for (const auto& d : engine::OpenPreferencesFile(prefs)->QueuedDocuments()) keys.insert(d.key);
  return keys;
}

}  // namespace

TEST(SharedStore, TwoOfflineRunsOnOneFileThenAnOnlineOneGetEverySessionToTheServer) {
  Dir dir;
  const std::string prefs = (dir.path / "prefs.sqlite").string();
  LocalHttpServer down;  // an address where nobody answers any more
  const std::string offline = down.Origin();
  down.Stop();

  // Both runs are started before either is waited for, so they can have the file open at the same
  // time.
  const pid_t a = Start(Autoplay(prefs, 1, 3), offline);
  const pid_t b = Start(Autoplay(prefs, 1, 4), offline);
  EXPECT_EQ(Wait(a), 0);
  EXPECT_EQ(Wait(b), 0);
  // Taken before the online run, which is expected to empty the queue.
  const std::set<std::string> waiting = QueuedKeys(prefs);
  EXPECT_GE(waiting.size(), 2u) << "at least one session of each run";

  LocalHttpServer server;
  EXPECT_EQ(Wait(Start(Autoplay(prefs, 1, 5), server.Origin())), 0);
  std::set<std::string> received;
  for (const auto& r : server.Requests()) {
    if (r.path != "/v6/analytics/session") continue;
    // With exceptions off, a malformed body gives a discarded value that fails is_object, so it is
    // skipped.
    const auto j = nlohmann::json::parse(r.body, nullptr, false);
    if (j.is_object() && j.contains("session")) received.insert(j["session"].value("key", ""));
  }
  for (const std::string& key : waiting) EXPECT_TRUE(received.count(key)) << "session " << key << " never arrived";
  EXPECT_GT(received.size(), waiting.size()) << "and the online run's own";
  EXPECT_TRUE(QueuedKeys(prefs).empty());
}

TEST(SharedStore, ARunKilledAtAnyMomentLeavesAStoreThatOpensWithItsProgress) {
  Dir dir;
  const std::string prefs = (dir.path / "prefs.sqlite").string();
  std::mt19937 rng(20261226);
  int level = 1;
  for (int i = 0; i < 8; ++i) {
    const pid_t pid = Start(Autoplay(prefs, 3, i), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(50, 1500)(rng)));
    kill(pid, SIGKILL);
    // kill only sends the signal; waiting makes sure the process is gone before its file is opened
    // here.
    Wait(pid);
    auto store = engine::OpenPreferencesFile(prefs);
    EXPECT_FALSE(fs::exists(prefs + ".corrupt")) << "kill " << i << " damaged the store";
    EXPECT_TRUE(store->CanSave());
    // A run killed before its first save leaves no level, which reads as 1. The file is kept
    // between rounds, so each round must reach at least the level found in the one before.
    const int now = store->GetInt("LEVEL1", 1);
    EXPECT_GE(now, level) << "kill " << i << " lost progress";
    level = now;
  }
}
