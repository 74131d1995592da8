/*
 * Follows QVManager through launches, days and games: what it counts at start-up, which events it
 * passes to attribution, and how it pairs game starts with finishes. The before hook of
 * LaunchOptions seeds the stored preferences, nowMs sets the clock, and a shared prefsFile carries
 * state from one launch to the next. The launch milestone and the retention event go out when
 * Init() is called on the mmpManager, so the tests call it before expecting a campaign event.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/qv_behaviour.h"
#include "services/analytics_manager.h"
#include "services/mmp_manager.h"
#include "services/qv_data_manager.h"
#include "services_fixture.h"

using namespace services_test;

namespace {

// A game component created after the services, as the game's are.
struct GameSide : QVBehaviour {};

int Count(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<int>(std::count(v.begin(), v.end(), s));
}

}  // namespace

TEST(QVManager, FirstLaunchCountsOneRecordsTodayAndFillsTheRegistry) {
  engine::LogCapture log;
  Launch l;
  ASSERT_TRUE(l.qv);
  EXPECT_EQ(log.Count("[Morvane] QVManager : Initialize !"), 1);
  EXPECT_EQ(QVManager::instance().Get(), l.qv);
  EXPECT_EQ(l.qv->GetPlayerLaunchCount(), 1);
  EXPECT_TRUE(l.qv->IsFirstTimeAppLaunched());
  EXPECT_EQ(l.prefs().GetString(QVManager::PLAYER_FIRST_DAY, ""), "2024-03-10");
  EXPECT_TRUE(l.qv->dataManager() && l.qv->abTestingManager() && l.qv->analyticsManager() &&
              l.qv->socialManager() && l.qv->mmpManager());
  auto* game = l.world.CreateObject("game")->AddComponent<GameSide>();
  EXPECT_EQ(game->qvManager(), l.qv) << "a later QVBehaviour copies the instance into its registry";
  l.qv->mmpManager()->Init();
  l.Frames(2);
  EXPECT_TRUE(l.campaign().Received().events.empty()) << "no milestone on a first launch";
}

TEST(QVManager, TheLaunchCounterPersistsAcrossLaunches) {
  TempDir prefsDir;
  LaunchOptions o;
  o.prefsFile = prefsDir.File("prefs.sqlite");
  {
    Launch first(o);
    EXPECT_EQ(first.qv->GetPlayerLaunchCount(), 1);
  }
  Launch second(o);
  EXPECT_EQ(second.qv->GetPlayerLaunchCount(), 2);
  EXPECT_FALSE(second.qv->IsFirstTimeAppLaunched());
  EXPECT_EQ(second.prefs().GetString(QVManager::PLAYER_FIRST_DAY, ""), "2024-03-10") << "the first day is kept";
}

TEST(QVManager, TheTwentiethLaunchReachesAttributionWhenItStarts) {
  // The stored count is raised by one at start, so 18, 19 and 20 become launches 19, 20 and 21,
  // and the middle one alone sends the event.
  for (int previous : {18, 19, 20}) {
    SCOPED_TRACE(previous + 1);
    LaunchOptions o;
    o.before = [previous](engine::Preferences& p) {
      p.SetInt(QVManager::PLAYER_LAUNCH_COUNT, previous);
      // A first day weeks before the launch date keeps the retention event out of the list checked
      // below.
      p.SetString(QVManager::PLAYER_FIRST_DAY, "2024-01-01");
    };
    Launch l(o);
    l.Frames(3);
    EXPECT_TRUE(l.campaign().Received().events.empty()) << "nothing before MmpManager.Init()";
    l.qv->mmpManager()->Init();
    EXPECT_EQ(Count(l.campaign().Received().events, "20_game_launch"), previous + 1 == 20 ? 1 : 0);
  }
}

// Calendar dates decide, not elapsed hours: 12 hours and 1 minute after the first launch counts as
// day one, and so do 35 hours, while 11 or 48 hours do not.
TEST(QVManager, TheDayOneRetentionEventIsSentOnlyOnTheNextCalendarDay) {
  struct Case {
    int64_t launchMs;  // the first launch was 2024-03-10 at noon UTC
    bool expected;
  };
  const Case cases[] = {
      {kMarch10Noon + 11 * 3'600'000, false},            // 23:00 the same day
      {kMarch10Noon + 12 * 3'600'000 + 60'000, true},    // 00:01 the next day
      {kMarch10Noon + kDayMs + 11 * 3'600'000, true},    // 23:00 the next day
      {kMarch10Noon + 2 * kDayMs, false},                // two days later
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.launchMs);
    LaunchOptions o;
    o.nowMs = c.launchMs;
    o.before = [](engine::Preferences& p) {
      p.SetInt(QVManager::PLAYER_LAUNCH_COUNT, 1);
      p.SetString(QVManager::PLAYER_FIRST_DAY, "2024-03-10");
    };
    Launch l(o);
    // Still unsent on the right day: the flag is set with the sending, which waits for Init().
    EXPECT_FALSE(l.qv->IsTodayEventSent(1));
    l.qv->mmpManager()->Init();
    EXPECT_EQ(Count(l.campaign().Received().events, "retention_d1"), c.expected ? 1 : 0);
    EXPECT_EQ(l.qv->IsTodayEventSent(1), c.expected);
    EXPECT_EQ(l.prefs().GetInt("QV_PLAYER_RETENTION_D1", 0), c.expected ? 1 : 0);
  }
}

TEST(QVManager, TheRetentionEventIsSentOnceAndNotLostWhenAttributionDidNotStart) {
  TempDir prefsDir;
  LaunchOptions o;
  o.prefsFile = prefsDir.File("prefs.sqlite");
  // The hook runs for each launch that shares these options; the HasKey test leaves the stored day
  // alone after the first run.
  o.before = [](engine::Preferences& p) {
    if (!p.HasKey(QVManager::PLAYER_FIRST_DAY)) p.SetString(QVManager::PLAYER_FIRST_DAY, "2024-03-10");
  };
  o.nowMs = kMarch10Noon + kDayMs;
  {
    Launch noAttribution(o);  // the attribution services never start in this run
    noAttribution.Frames(3);
    EXPECT_FALSE(noAttribution.qv->IsTodayEventSent(1));
  }
  {
    Launch sameDayAgain(o);
    sameDayAgain.qv->mmpManager()->Init();
    EXPECT_EQ(Count(sameDayAgain.campaign().Received().events, "retention_d1"), 1);
    EXPECT_TRUE(sameDayAgain.qv->IsTodayEventSent(1));
  }
  // The clock is still on day one here, so the date would allow the event and the stored flag is
  // what stops it.
  Launch third(o);
  third.qv->mmpManager()->Init();
  EXPECT_EQ(Count(third.campaign().Received().events, "retention_d1"), 0) << "its stored flag stops it for good";
}

TEST(QVManager, AFirstDayThatIsNotADateIsNotARetentionDay) {
  // 10/03/2024 has another layout, 2024-02-30 has the right layout but names no real day, and
  // 2024-3-10 lacks the zero in the month.
  for (const char* stored : {"10/03/2024", "2024-02-30", "", "2024-3-10"}) {
    SCOPED_TRACE(stored);
    LaunchOptions o;
    // With the clock on March 11, a lenient reading of 10 March would make this day one, so an
    // empty event list shows the text was refused.
    o.nowMs = kMarch10Noon + kDayMs;
    o.before = [stored](engine::Preferences& p) { p.SetString(QVManager::PLAYER_FIRST_DAY, stored); };
    engine::LogCapture log;
    Launch l(o);
    l.qv->mmpManager()->Init();
    EXPECT_TRUE(l.campaign().Received().events.empty());
    EXPECT_TRUE(log.Contains("is not a date YYYY-MM-DD; not a retention day"));
    EXPECT_EQ(l.prefs().GetString(QVManager::PLAYER_FIRST_DAY, ""), stored) << "the stored text is left alone";
  }
}

TEST(QVManager, AStartCountsOnceUntilAFinish) {
  Launch l;
  AnalyticsManager& analytics = *l.qv->analyticsManager();
  QVDataManager& data = *l.qv->dataManager();

  l.qv->OnGameFinished(true, 0);  // an end without a start
  EXPECT_EQ(data.GetLevelPlayed(), 0);
  EXPECT_EQ(analytics.GetSession().nb_win, 0);

  l.qv->OnGameStarted(3);
  // A second start before a finish is dropped whole: no new game in the session and no rise in the
  // stored game count.
  l.qv->OnGameStarted(3);
  EXPECT_TRUE(l.qv->HasGameStarted());
  EXPECT_EQ(analytics.GetSession().nb_start, 1);
  EXPECT_EQ(analytics.GetSession().games.size(), 1u);
  EXPECT_EQ(l.prefs().GetInt(QVManager::PLAYER_GAME_COUNT, 0), 1);

  // Thirty frames of 1/60 s give the 500 ms playtime checked below.
  l.Frames(30);
  l.qv->OnGameFinished(true, 0);
  l.qv->OnGameFinished(true, 0);
  EXPECT_FALSE(l.qv->HasGameStarted());
  const SessionData& s = analytics.GetSession();
  // nb_start went from 1 back to 0 with the finish, while the game's entry stays in games with its
  // result.
  EXPECT_EQ(s.nb_start, 0);
  EXPECT_EQ(s.nb_win, 1);
  EXPECT_EQ(s.games[0].status, "WIN");
  EXPECT_NEAR(s.games[0].playtime, 500, 20);
  EXPECT_EQ(data.GetLevelPlayed(), 1);
  EXPECT_EQ(data.GetLevelWon(), 1);

  l.qv->OnGameStarted(4);
  l.qv->OnGameFinished(false, 0);
  EXPECT_EQ(analytics.GetSession().nb_lose, 1);
  EXPECT_EQ(data.GetLevelPlayed(), 2);
  EXPECT_EQ(data.GetLevelWon(), 1);
  EXPECT_EQ(l.prefs().GetInt(QVManager::PLAYER_GAME_COUNT, 0), 2);
}

TEST(QVManager, ASecondServicesRootRemovesItself) {
  Launch l;
  QVDataManager* firstData = l.qv->dataManager();
  // Started after the first launch, so an Initialize line here could come only from the copy.
  engine::LogCapture log;
  std::string error;
  engine::Ref<engine::SceneObject> second = engine::LoadScene(l.world, "Services/QVServices", &error);
  EXPECT_FALSE(second) << "the copy's whole tree is gone at once";
  EXPECT_EQ(QVManager::instance().Get(), l.qv);
  EXPECT_EQ(l.qv->dataManager(), firstData);
  EXPECT_EQ(log.Count("Initialize !"), 0);
  EXPECT_EQ(l.qv->GetPlayerLaunchCount(), 1) << "the copy counted no launch";
  l.Frames(2);
  EXPECT_TRUE(l.qv->IsAlive());
}

TEST(QVManager, DebugOptionsStayOnlyInDevelopmentBuilds) {
  for (bool development : {false, true}) {
    SCOPED_TRACE(development);
    DevelopmentBuild dev(development);
    LaunchOptions o;
    o.config["activeLogs"] = Requests | ResourceLoad;
    o.config["ABDebugLog"] = true;
    Launch l(o);
    EXPECT_EQ(l.qv->qvConfig->activeLogs, development ? (Requests | ResourceLoad) : QVLogNone);
    EXPECT_EQ(ActiveLogCategories(), l.qv->qvConfig->activeLogs);
    EXPECT_EQ(l.qv->qvConfig->ABDebugLog, development);
  }
}

TEST(QVManager, TheShippedServicesTreeStartsWithoutErrors) {
  // No Launch is used, so the component types, the data folder and a fixed clock are set up here
  // before the scene loads.
  RegisterServicesComponents();
  engine::LogCapture log;
  {
    // The inner block destroys the world before the log is read, so errors logged during shutdown
    // count too.
    engine::World w;
    w.GetSystem<engine::Resources>().SetRoot(DINOHERD_SOURCE_DATA_DIR);
    w.GetSystem<engine::OutsideServices>().SetClock(std::make_shared<engine::ManualClock>(kMarch10Noon));
    std::string error;
    engine::SceneObject* root = engine::LoadScene(w, "Services/QVServices", &error);
    ASSERT_TRUE(root) << error;
    for (int i = 0; i < 5; ++i) w.Step(kFrame);
  }
  for (const auto& line : log.Lines()) EXPECT_LT(line.level, engine::LogLevel::Error) << line.text;
  EXPECT_EQ(log.Count("[Morvane] QVManager : Initialize !"), 1);
}
