// RateManager over the rating-prompt stand-in: store identifiers at start-up,
// the prompt after a won level, the player's answers and the prompt's own rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/outside/device_facts.h"
#include "engine/outside/rating_prompt.h"
#include "services/rate_manager.h"
#include "services_fixture.h"

using namespace services_test;
using engine::RatingAnswer;

namespace {

LaunchOptions WithRateBox(bool on, int64_t nowMs = kMarch10Noon) {
  LaunchOptions o;
  o.config["RateBoxShow"] = on;
  o.config["appleId"] = "1234567890";
  o.nowMs = nowMs;
  return o;
}

// The cast to a reference throws std::bad_cast when the launch holds another kind of prompt, so a
// wrong set-up cannot go unnoticed.
engine::LocalRatingPrompt& Prompt(Launch& l) {
  return dynamic_cast<engine::LocalRatingPrompt&>(l.outside().GetRatingPrompt());
}

// A launch that has run its start-up step.
struct Started : Launch {
  // One frame is needed because RateManager hands over the store identifiers in its start-up step,
  // and without them the prompt refuses to show.
  explicit Started(LaunchOptions o) : Launch(std::move(o)) { Frames(1); }
  RateManager& rate() { return *qv->rateManager(); }
};

}  // namespace

TEST(RateManager, StartUpGivesTheStoreIdentifiersOnlyWhenTheRateBoxIsOn) {
  {
    Started l(WithRateBox(true));
    ASSERT_EQ(Prompt(l).StoreIdsReceived().size(), 1u);
    EXPECT_EQ(Prompt(l).StoreIdsReceived()[0].appleId, "1234567890");
    EXPECT_EQ(Prompt(l).StoreIdsReceived()[0].androidPackageId, l.outside().Device().ApplicationIdentifier());
  }
  Started l(WithRateBox(false));
  EXPECT_TRUE(Prompt(l).StoreIdsReceived().empty());
  l.rate().OnGameFinished(true);
  EXPECT_TRUE(Prompt(l).Requests().empty()) << "a won level asks for nothing";
  // Unlike the won level, Show(true) does reach the prompt, which records the request together
  // with its reason for refusing.
  l.rate().Show(true);
  EXPECT_FALSE(l.rate().IsShow()) << "even a forced prompt needs the store identifiers";
  ASSERT_EQ(Prompt(l).Requests().size(), 1u);
  EXPECT_EQ(Prompt(l).Requests()[0].refusal, "no store identifiers were given");
}

TEST(RateManager, AWonLevelShowsThePromptAndTheAnswerComesOnALaterFrame) {
  engine::LogCapture log;
  Started l(WithRateBox(true));
  l.rate().OnGameFinished(false);
  EXPECT_FALSE(l.rate().IsShow()) << "not after a lost level";
  l.rate().OnGameFinished(true);
  EXPECT_TRUE(l.rate().IsShow());
  // The prompt from the first win is still open, so this request is refused and the open one stays
  // to be answered.
  l.rate().OnGameFinished(true);
  EXPECT_EQ(Prompt(l).Requests().back().refusal, "a prompt is already on screen");

  // The answer works in two parts: closing the prompt and opening the store page happen inside
  // this call, while RateManager logs the answer on the next frame.
  ASSERT_TRUE(Prompt(l).Answer(RatingAnswer::Rate));
  EXPECT_FALSE(l.rate().IsShow()) << "the prompt closes with the answer";
  EXPECT_EQ(Prompt(l).StorePagesOpened(), std::vector<std::string>{"com.dinoherd.game"});
  EXPECT_FALSE(log.Contains("answered the rating prompt")) << "not inside the call";
  l.Frames(1);
  EXPECT_EQ(log.Count("[Morvane] RateManager : the player answered the rating prompt: Rate"), 1);
  EXPECT_FALSE(Prompt(l).Answer(RatingAnswer::Later)) << "no prompt to answer";
}

TEST(RateManager, ThePromptsRulesHoldUnlessForced) {
  Started l(WithRateBox(true));
  l.rate().OnGameFinished(true);
  Prompt(l).Answer(RatingAnswer::Later);
  l.rate().OnGameFinished(true);
  EXPECT_FALSE(l.rate().IsShow()) << "asked again too soon";
  EXPECT_EQ(Prompt(l).Requests().back().refusal, "the player asked to be asked later");

  l.clock->Advance(3 * kDayMs);
  l.rate().OnGameFinished(true);
  EXPECT_TRUE(l.rate().IsShow()) << "three days later";
  Prompt(l).Answer(RatingAnswer::Never);

  // 400 days is longer than the yearly window, so the refusal that follows comes from Never and
  // not from the prompt count.
  l.clock->Advance(400 * kDayMs);
  l.rate().OnGameFinished(true);
  EXPECT_FALSE(l.rate().IsShow()) << "never means never";
  l.rate().Show(true);
  EXPECT_TRUE(l.rate().IsShow()) << "a forced prompt skips the rules";
}

TEST(RateManager, AtMostThreePromptsInAYearAndTheMemorySurvivesARestart) {
  TempDir prefsDir;
  LaunchOptions o = WithRateBox(true);
  o.prefsFile = prefsDir.File("prefs.sqlite");
  {
    Started l(o);
    // With no postponement, Later does not block the next request, which leaves the yearly limit
    // as the rule under test. The setting belongs to this launch's prompt, so the later launches
    // set it again.
    Prompt(l).SetPostponeSeconds(0);
    for (int i = 0; i < 3; ++i) {
      l.rate().OnGameFinished(true);
      ASSERT_TRUE(l.rate().IsShow()) << i;
      Prompt(l).Answer(RatingAnswer::Later);
      // The three prompts fall on days 0, 1 and 2.
      l.clock->Advance(kDayMs);
    }
  }
  o.nowMs = kMarch10Noon + 3 * kDayMs;
  {
    Started l(o);
    Prompt(l).SetPostponeSeconds(0);
    l.rate().OnGameFinished(true);
    EXPECT_FALSE(l.rate().IsShow()) << "the fourth in a year, after a restart";
    EXPECT_EQ(Prompt(l).Requests().back().refusal, "the yearly number of prompts (3) is reached");
  }
  // On day 365 the day 0 prompt no longer counts; those of days 1 and 2 do, and two is below the
  // limit of three.
  o.nowMs = kMarch10Noon + 365 * kDayMs;
  Started l(o);
  Prompt(l).SetPostponeSeconds(0);
  l.rate().OnGameFinished(true);
  EXPECT_TRUE(l.rate().IsShow()) << "the first prompt of the year has aged out";
}

TEST(RateManager, AnUnavailableStoreServiceRefusesEveryPrompt) {
  engine::LogCapture log;
  Started l(WithRateBox(true));
  Prompt(l).SetFailing(true);
  // Forcing skips the prompt's rules but not the state of the store service.
  l.rate().Show(true);
  EXPECT_FALSE(l.rate().IsShow());
  EXPECT_EQ(log.Count("Rating prompt: not shown: the store's rating service is unavailable"), 1);
  Prompt(l).SetFailing(false);
  l.rate().Show(false);
  EXPECT_TRUE(l.rate().IsShow()) << "a refused request leaves no trace in the rules";
}
