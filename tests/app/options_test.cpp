/*
 * Checks the command-line parser by calling ParseOptions directly, without starting the game.
 * Parse turns a list of strings into the argc and argv form that a main function receives and
 * passes the error text back through its reference argument. The first two tests compare the
 * parsed values field by field; the last checks that bad input gives no options and a fitting
 * message.
 */
#include <gtest/gtest.h>

#include <vector>

#include "options.h"

namespace {
std::optional<Options> Parse(std::vector<std::string> args, std::string& error) {
  // The program name goes in as argv[0], and before any pointers are taken, because an insertion
  // can move the strings and leave earlier pointers dangling.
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
  // Neither --fullscreen nor --window was given, so these three lines check the defaults.
  EXPECT_FALSE(o->fullscreen);
  EXPECT_EQ(o->windowWidth, 1280);
  EXPECT_EQ(o->windowHeight, 720);
}

TEST(Options, ReadsTheWindowOptions) {
  std::string error;
  auto o = Parse({"--fullscreen", "--window", "800x600", "--press", "Escape@30", "--press", "Left@10-70",
                  "--press", "@@5", "--screenshot", "a.png"},
                 error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->fullscreen);
  EXPECT_EQ(o->windowWidth, 800);
  EXPECT_EQ(o->windowHeight, 600);
  // Three --press options must give three entries in the order given; the size is asserted because
  // the lines below index them.
  ASSERT_EQ(o->presses.size(), 3u);
  EXPECT_EQ(o->presses[0].key, "Escape");
  EXPECT_EQ(o->presses[0].down, 30);
  EXPECT_EQ(o->presses[0].up, 31) << "a press lasts one frame";
  EXPECT_EQ(o->presses[1].key, "Left");
  EXPECT_EQ(o->presses[1].down, 10);
  EXPECT_EQ(o->presses[1].up, 70);
  // "@@5" splits into the key "@" and frame 5; a split at the first '@' would leave an empty key.
  EXPECT_EQ(o->presses[2].key, "@") << "the last '@' starts the frames";
}

TEST(Options, RejectsBadCommandLinesWithAMessage) {
  struct Case {
    std::vector<std::string> args;
    const char* fragment;
  };
  // The sizes fail in two ways: 100x100 is well formed but below the minimum named in its message,
  // while 800x-6 and 99999x600 get the message about the format.
  for (const Case& c : {Case{{"--frames"}, "--frames needs a value"}, Case{{"--frames", "-3"}, "non-negative"},
                        Case{{"--frames", "12x"}, "non-negative"}, Case{{"--seed", "abc"}, "--seed"},
                        Case{{"--levels", "0"}, "positive"}, Case{{"--report", "xml"}, "json"},
                        Case{{"--bogus"}, "unknown option '--bogus'"},
                        Case{{"--stage", "nowhere"}, "unknown stage 'nowhere'"},
                        Case{{"--headless", "--screenshot", "a.png"}, "window"},
                        Case{{"--headless", "--fullscreen", "--frames", "1"}, "--fullscreen needs a window"},
                        Case{{"--window", "800x600", "--headless"}, "--window needs a window"},
                        Case{{"--window", "800"}, "WIDTHxHEIGHT"}, Case{{"--window", "100x100"}, "from 160x120"},
                        Case{{"--window", "800x-6"}, "WIDTHxHEIGHT"}, Case{{"--window", "99999x600"}, "WIDTHxHEIGHT"},
                        Case{{"--press", "Escape"}, "KEY@FRAME"}, Case{{"--press", "@5"}, "KEY@FRAME"},
                        Case{{"--press", "Left@9-3"}, "KEY@FROM-TO"}, Case{{"--press", "Left@x"}, "KEY@FRAME"}}) {
    // A fresh string for each case keeps an earlier message from satisfying a later check.
    std::string error;
    EXPECT_FALSE(Parse(c.args, error)) << c.args[0];
    EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
  }
}
