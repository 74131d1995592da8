#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "services/mmp_manager.h"
#include "services/qv_data_manager.h"
#include "services_fixture.h"

using namespace services_test;

namespace {

struct Counter {
  const char* suffix;
  std::function<void(QVDataManager&, int step)> increment;  // step counts from 1
  std::vector<int> milestones;
};

}  // namespace

TEST(QVDataManager, MilestoneEventsGoOutAtExactlyTheListedCounts) {
  const Counter counters[] = {
      {"_interstitials_watched", [](QVDataManager& d, int) { d.IncrementInterstitialsNb(); }, {10, 15, 20}},
      {"_rewardeds_watched", [](QVDataManager& d, int) { d.IncrementRewardedsNb(); }, {2, 5, 7}},
      // The first level is lost, then every other one is won: played and won counts move apart.
      {"_level_played", [](QVDataManager& d, int step) { d.IncrementLevelPlayed(step > 1 && step % 2 == 0); },
       {1, 5, 10, 20, 50}},
      {"_level_reached", [](QVDataManager& d, int step) { d.IncrementLevelPlayed(step > 1 && step % 2 == 0); },
       {3, 5, 7, 10, 15, 20, 25, 30, 40, 50}},
  };
  for (const Counter& c : counters) {
    SCOPED_TRACE(c.suffix);
    // A new launch per row starts the counts at zero, so one row's steps cannot trigger another's
    // milestones.
    Launch l;
    l.qv->mmpManager()->Init();
    QVDataManager& data = *l.qv->dataManager();
    // Enough steps to pass every milestone (110 levels give 55 wins).
    const int steps = std::string(c.suffix).starts_with("_level") ? 110 : 60;
    std::vector<std::string> attribution, analytics;
    for (int step = 1; step <= steps; ++step) {
      // Sizes taken before the step limit the scan below to events this step caused, leaving out
      // anything start-up or Init() sent.
      const size_t sentBefore = l.campaign().Received().events.size();
      const size_t loggedBefore = l.analytics().Received().size();
      // Steps 2, 4, 6 and so on are wins, so after step 6 a level row has 6 played and 3 won.
      c.increment(data, step);
      const auto& sent = l.campaign().Received().events;
      const auto& logged = l.analytics().Received();
      for (size_t i = sentBefore; i < sent.size(); ++i)
        if (sent[i].ends_with(c.suffix)) attribution.push_back(sent[i]);
      for (size_t i = loggedBefore; i < logged.size(); ++i)
        if (logged[i].name.ends_with(c.suffix)) analytics.push_back(logged[i].name);
    }
    std::vector<std::string> expectedAttribution, expectedAnalytics;
    for (int m : c.milestones) {
      expectedAttribution.push_back(std::to_string(m) + c.suffix);
      expectedAnalytics.push_back("qv_" + std::to_string(m) + c.suffix);
    }
    // Comparing whole vectors also fails on a repeated event, a wrong order or an event at an
    // unlisted count such as 12.
    EXPECT_EQ(attribution, expectedAttribution);
    EXPECT_EQ(analytics, expectedAnalytics);
  }
}

TEST(QVDataManager, EveryLevelEndIsLoggedAndAFirstLossIsPlayedNotReached) {
  Launch l;
  l.qv->mmpManager()->Init();
  QVDataManager& data = *l.qv->dataManager();
  data.IncrementLevelPlayed(false);
  // The whole list is compared, so a level_reached event after the loss would fail here.
  EXPECT_EQ(l.campaign().Received().events, (std::vector<std::string>{"1_level_played"}));
  EXPECT_EQ(l.analytics().Count("qv_1_level_played"), 1);
  EXPECT_EQ(l.analytics().Count("qv_level_finished"), 1);
  EXPECT_EQ(data.GetLevelPlayed(), 1);
  EXPECT_EQ(data.GetLevelWon(), 0);
  // One loss and four wins make 5 played, 5 finished and 4 won.
  for (int i = 0; i < 4; ++i) data.IncrementLevelPlayed(true);
  EXPECT_EQ(l.analytics().Count("qv_level_finished"), 5);
  EXPECT_EQ(l.prefs().GetInt("LEVEL_PLAYED1", 0), 5) << "keys carry the version digit";
  EXPECT_EQ(l.prefs().GetInt("LEVEL_WON1", 0), 4);
}

TEST(QVDataManager, AFreshInstallReadsEverySwitchOnAndTogglesAreStored) {
  EnvVar locale("LC_ALL", "C");  // the language manager stores the first-start language from it
  Launch l;
  QVDataManager& d = *l.qv->dataManager();
  EXPECT_TRUE(d.GetVibration() && d.GetSoundEffect() && d.GetSoundMusic());
  EXPECT_EQ(d.GetLanguage(), "EN");
  EXPECT_TRUE(d.HasLanguage()) << "stored by I18nManager at its creation";
  EXPECT_TRUE(d.GetGdprAds() && d.GetGdprAnalytics());
  EXPECT_TRUE(d.GetAdsShow());
  EXPECT_EQ(d.GetAdvertisingId(), "");
  EXPECT_TRUE(d.GetVelBrookRevenue().empty());

  d.ToggleSoundMusic();
  EXPECT_FALSE(d.GetSoundMusic());
  // The default of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(l.prefs().GetInt("SOUNDMUSIC1", -1), 0);
  d.ToggleSoundMusic();
  EXPECT_TRUE(d.GetSoundMusic());
  EXPECT_EQ(l.prefs().GetInt("SOUNDMUSIC1", -1), 1);

  d.SetLanguage("DE");
  EXPECT_TRUE(d.HasLanguage());
  EXPECT_EQ(d.GetLanguage(), "DE");
  d.SetGdprAds(false);
  EXPECT_FALSE(d.GetGdprAds());
  EXPECT_EQ(l.prefs().GetInt("GDPR_ADS1", -1), 0);
}

TEST(QVDataManager, TheFirstStartTimeIsWrittenOnceAndTheDifferenceFollowsTheClock) {
  TempDir prefsDir;
  LaunchOptions o;
  o.prefsFile = prefsDir.File("prefs.sqlite");
  {
    // The block ends the first launch before the second opens the same file.
    Launch first(o);
    EXPECT_EQ(first.prefs().GetInt("TIMESTAMP1", 0), static_cast<int>(kMarch10Noon / 1000));
    // 90.5 seconds pass, and the difference drops the fraction to give 90.
    first.clock->Advance(90'500);
    EXPECT_EQ(first.qv->dataManager()->GetDiffTimestamp(), 90);
  }
  o.nowMs = kMarch10Noon + 3 * kDayMs;
  Launch later(o);
  EXPECT_EQ(later.prefs().GetInt("TIMESTAMP1", 0), static_cast<int>(kMarch10Noon / 1000)) << "never rewritten";
  EXPECT_EQ(later.qv->dataManager()->GetDiffTimestamp(), 3 * 86400);
}

TEST(QVDataManager, TheRevenueTableRoundTripsAndBadStoredTextReadsEmpty) {
  Launch l;
  QVDataManager& d = *l.qv->dataManager();
  // Values this small catch a loss of digits in the stored text: six fixed decimals would turn
  // 0.0000371 into 0.000037 and 1e-9 into zero.
  const std::map<std::string, double> table = {{"INTERSTITIALnetworkFR", 0.0000371}, {"BANNERotherUS", 1e-9}};
  d.SetVelBrookRevenue(table);
  EXPECT_EQ(d.GetVelBrookRevenue(), table);
  // Written past the setter and without the closing brace, so it cannot be parsed as JSON.
  l.prefs().SetString("VELBROOK_REVENUE1", "{\"a\": 0.1");  // a torn write
  engine::LogCapture log;
  EXPECT_TRUE(d.GetVelBrookRevenue().empty());
  EXPECT_TRUE(log.Contains("VELBROOK_REVENUE1"));
}
