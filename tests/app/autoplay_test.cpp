// The headless autoplayer, run as the real executable: its JSON report, its
// progress across runs, its repeatability and its refusal of bad options.
#include <gtest/gtest.h>

#include "shell_command.h"
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

// The exit code stays -1 if the process could not be started or did not exit normally, which
// matches neither the 0 nor the 2 that the tests expect.
struct RunResult {
  int exitCode = -1;
  std::vector<std::string> lines;  // stdout, one entry per line
  std::string err;                 // stderr
};

using shell_test::Quote;

// A directory that lives as long as the object. The process id keeps test processes running side
// by side apart, and the counter keeps several objects within one process apart. Removal uses the
// error_code overload, so a failed clean-up does not throw from the destructor.
class TempDir {
 public:
  TempDir() {
    static int n = 0;
    _path = fs::temp_directory_path() / ("dinoherd_autoplay_" + std::to_string(getpid()) + "_" + std::to_string(n++));
    fs::create_directories(_path);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(_path, ec);
  }
  std::string operator/(const std::string& name) const { return (_path / name).string(); }

 private:
  fs::path _path;
};

// Runs the binary through a shell and collects both output streams. popen pipes stdout alone, so
// stderr is redirected to a file that each run overwrites; it is read after pclose, once the
// command has ended.
RunResult RunDinoherd(const std::vector<std::string>& args) {
  static TempDir scratch;
  const std::string errFile = scratch / "stderr.txt";
  std::string cmd = Quote(DINOHERD_BINARY);
  // popen hands the whole string to a shell, so each argument is quoted to arrive as one unchanged
  // word.
  for (const auto& a : args) cmd += " " + Quote(a);
  cmd += " 2>" + Quote(errFile);
  RunResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::string out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int status = pclose(p);
  // The status from pclose is a wait status, not an exit code; it has to be unpacked, and anything
  // but a normal exit becomes -1.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream lines(out);
  // getline gives no extra entry for a final newline: "a\nb\n" becomes two lines. The line counts
  // checked below rely on this.
  for (std::string line; std::getline(lines, line);) r.lines.push_back(line);
  std::ifstream e(errFile);
  r.err.assign(std::istreambuf_iterator<char>(e), {});
  return r;
}

// Two calls with the same levels and seed differ only in the preferences path, which is what lets
// a test compare their output.
std::vector<std::string> AutoplayArgs(const std::string& prefs, int levels = 2, int seed = 7) {
  return {"--headless", "--autoplay", "--levels", std::to_string(levels), "--seed", std::to_string(seed),
          "--report", "json", "--prefs", prefs};
}

// The level lines of a report run, checked field by field; the closing line
// must add them up.
std::vector<nlohmann::json> CheckedLevels(const RunResult& r, int levels) {
  std::vector<nlohmann::json> out;
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.lines.size(), static_cast<size_t>(levels + 1)) << r.err;
  // Without the expected number of lines the indexing below could run past the end. The result is
  // then empty, so callers assert its size before they use an element.
  if (r.lines.size() != static_cast<size_t>(levels + 1)) return out;
  int wins = 0;
  double seconds = 0;
  for (int i = 0; i < levels; ++i) {
    // The false argument turns exceptions off: a malformed line yields a discarded value, which is
    // reported with its text.
    const auto j = nlohmann::json::parse(r.lines[i], nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << r.lines[i];
    if (j.is_discarded()) return {};
    for (const char* key : {"level", "biome", "crowd", "members", "rivals", "rivals_beaten", "escaped"})
      EXPECT_TRUE(j.contains(key) && j[key].is_number_integer()) << key << " in " << r.lines[i];
    EXPECT_EQ(j.value("escaped", -1), 0) << "a dinosaur left the map: " << r.lines[i];
    EXPECT_TRUE(j["dragon_won"].is_boolean()) << r.lines[i];
    EXPECT_TRUE(j["character"].is_number_integer()) << r.lines[i];
    EXPECT_TRUE(j["unlocked"].is_array() && std::is_sorted(j["unlocked"].begin(), j["unlocked"].end())) << r.lines[i];
    if (i > 0) {
      EXPECT_GE(j["unlocked"].size(), out.back()["unlocked"].size()) << "unlocks are never taken back";
    }
    const std::string result = j.value("result", "");
    EXPECT_TRUE(result == "win" || result == "lose") << r.lines[i];
    const double s = j.value("game_seconds", -1.0);
    EXPECT_GT(s, 0.0) << r.lines[i];
    EXPECT_LE(s, 300.0) << "a level over 5 minutes of game time: " << r.lines[i];
    EXPECT_GE(j.value("level", 0), 1);
    EXPECT_LE(j.value("rivals_beaten", -1), j.value("rivals", -1)) << r.lines[i];
    if (result == "win") {
      // The two defaults differ on purpose: if both keys were missing, -1 against -2 would still
      // fail.
      EXPECT_EQ(j.value("rivals_beaten", -1), j.value("rivals", -2)) << r.lines[i];
    }
    wins += result == "win";
    seconds += s;
    // A win advances the stored level, a loss retries the same one.
    if (i > 0) {
      const auto& prev = out.back();
      // After a win on level 3 this line must say 4, after a loss 3 again.
      EXPECT_EQ(j.value("level", 0), prev.value("level", 0) + (prev.value("result", "") == "win" ? 1 : 0))
          << r.lines[i - 1] << "\n" << r.lines[i];
    }
    out.push_back(j);
  }
  const auto total = nlohmann::json::parse(r.lines.back(), nullptr, false);
  EXPECT_FALSE(total.is_discarded()) << r.lines.back();
  if (total.is_discarded()) return {};
  EXPECT_EQ(total.value("levels", -1), levels);
  EXPECT_EQ(total.value("wins", -1), wins);
  EXPECT_EQ(total.value("losses", -1), levels - wins);
  // The slack grows with the number of levels summed, for example 0.022 seconds for two.
  EXPECT_NEAR(total.value("game_seconds", -1.0), seconds, 0.011 * levels);
  const double wall = total.value("wall_seconds", -1.0);
  EXPECT_GE(wall, 0.0);
  // The closing line says how much faster than real time the run played.
  EXPECT_TRUE(total.contains("real_time_factor")) << r.lines.back();
  // A very short wall time would magnify any rounding in the division, so the factor is compared
  // only from 0.1 seconds up. For 120 game seconds in 0.5 wall seconds it should be 240, give or
  // take 4.81.
  if (wall >= 0.1) {
    EXPECT_NEAR(total.value("real_time_factor", -1.0), seconds / wall, 0.02 * seconds / wall + 0.01);
  }
  return out;
}

// Whether `level` is where a run that ended with `last` leaves the progress.
int NextStoredLevel(const nlohmann::json& last) {
  return last.value("level", 0) + (last.value("result", "") == "win" ? 1 : 0);
}

}  // namespace

TEST(Autoplay, ReportsLevelsContinuesProgressAndRepeatsWithTheSameSeed) {
  TempDir dir;
  const RunResult first = RunDinoherd(AutoplayArgs(dir / "a.sqlite"));
  const auto levels = CheckedLevels(first, 2);
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].value("level", 0), 1) << "a fresh preferences file starts at the first level";

  // The same preferences file: the next run starts where this one stopped.
  const RunResult second = RunDinoherd(AutoplayArgs(dir / "a.sqlite", 1));
  const auto more = CheckedLevels(second, 1);
  ASSERT_EQ(more.size(), 1u);
  EXPECT_EQ(more[0].value("level", 0), NextStoredLevel(levels.back()));

  // A fresh file and the same seed: the same levels, line for line.
  const RunResult again = RunDinoherd(AutoplayArgs(dir / "b.sqlite"));
  // Equal line counts are asserted first because the loop below indexes both runs with one
  // counter.
  ASSERT_EQ(again.lines.size(), first.lines.size()) << again.err;
  // The closing line is left out, since it holds the wall time, which differs from run to run.
  // Writing i + 1 < size also avoids the unsigned wrap-around that size - 1 would have on an empty
  // list.
  for (size_t i = 0; i + 1 < first.lines.size(); ++i) EXPECT_EQ(again.lines[i], first.lines[i]);
}

TEST(Autoplay, RecordsGoToStdoutAloneAndDiagnosticsToStderr) {
  TempDir dir;
  const RunResult r = RunDinoherd(AutoplayArgs(dir / "p.sqlite", 1));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const auto& line : r.lines) EXPECT_FALSE(nlohmann::json::parse(line, nullptr, false).is_discarded()) << line;
  EXPECT_NE(r.err.find("autoplay: level"), std::string::npos) << r.err;
}

TEST(Autoplay, RefusesBadOptionsWithExitCode2) {
  TempDir dir;
  const std::string prefs = dir / "p.sqlite";
  struct Case {
    std::vector<std::string> args;
    const char* fragment;
  };
  // Each case pairs a command line with a piece of the message it must produce, so the wording
  // around that piece can change freely.
  for (const Case& c : {
           Case{{"--headless", "--frames", "1", "--levels", "3"}, "--levels needs --autoplay"},
           Case{{"--headless", "--autoplay", "--levels", "0"}, "positive"},
           Case{{"--headless", "--autoplay", "--levels", "-4"}, "positive"},
           Case{{"--headless", "--autoplay", "--report", "xml"}, "'xml'"},
           Case{{"--headless", "--frames", "1", "--report", "json"}, "--report needs --autoplay"},
           Case{{"--autoplay", "--report", "json"}, "--headless"},
       }) {
    std::vector<std::string> args = c.args;
    // All cases get the same preferences path, so the single check after the loop covers every
    // refused run.
    args.insert(args.end(), {"--prefs", prefs});
    const RunResult r = RunDinoherd(args);
    EXPECT_EQ(r.exitCode, 2) << c.args[1] << " " << r.err;
    EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r.err;
    // The streamed message is evaluated only when the expectation fails, so front() is reached
    // only if there is a line.
    EXPECT_TRUE(r.lines.empty()) << "stdout must stay clean: " << r.lines.front();
  }
  EXPECT_FALSE(fs::exists(prefs)) << "a refused command line must not touch the preferences";
}
