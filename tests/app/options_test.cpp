#include <gtest/gtest.h>

#include <vector>

#include "options.h"

namespace {
std::optional<Options> Parse(std::vector<std::string> args, std::string& error) {
  args.insert(args.begin(), "dinoherd");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return ParseOptions(static_cast<int>(argv.size()), argv.data(), error);
}
}  // namespace

TEST(Options, ReadsEveryOption) {
  std::string error;
  auto o = Parse({"--headless", "--frames", "600", "--seed", "42", "--data", "/d", "--prefs", "/p.sqlite",
                  "--autoplay", "--levels", "20", "--report", "json"},
                 error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->frames, 600);
  EXPECT_EQ(o->seed, 42u);
  EXPECT_EQ(o->dataDir, "/d");
  EXPECT_EQ(o->prefsPath, "/p.sqlite");
  EXPECT_TRUE(o->autoplay);
  EXPECT_EQ(o->levels, 20);
  EXPECT_EQ(o->report, "json");
}

TEST(Options, RejectsBadCommandLinesWithAMessage) {
  struct Case {
    std::vector<std::string> args;
    const char* fragment;
  };
  for (const Case& c : {Case{{"--frames"}, "--frames needs a value"}, Case{{"--frames", "-3"}, "non-negative"},
                        Case{{"--frames", "12x"}, "non-negative"}, Case{{"--seed", "abc"}, "--seed"},
                        Case{{"--levels", "0"}, "positive"}, Case{{"--report", "xml"}, "json"},
                        Case{{"--bogus"}, "unknown option '--bogus'"},
                        Case{{"--stage", "nowhere"}, "unknown stage 'nowhere'"},
                        Case{{"--headless", "--screenshot", "a.png"}, "window"}}) {
    std::string error;
    EXPECT_FALSE(Parse(c.args, error)) << c.args[0];
    EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
  }
}
