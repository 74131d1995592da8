// AdsManager through its public behaviour, over the local ad-mediation and
// header-bidding stand-ins, in the services tree the game builds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "ads_fixture.h"
#include "engine/core/log.h"
#include "engine/outside/browser.h"
#include "engine/ui/image.h"
#include "services/gdpr_manager.h"
#include "services/mmp_manager.h"

using namespace ads_test;
using engine::AdMediationSdk;

namespace {

// A missing image counts as not shown, so only the positive checks also prove that the reference
// is set.
bool Shown(const engine::Ref<engine::Image>& image) { return image && image->Owner().ActiveInHierarchy(); }

// Searches from the newest event backwards and returns null when none has that name. The pointer
// leads into the SDK's own record, so read it before stepping more frames.
const engine::AnalyticsEvent* LastEvent(AdsLaunch& l, const std::string& name) {
  const auto& received = l.analytics().Received();
  for (auto it = received.rbegin(); it != received.rend(); ++it)
    if (it->name == name) return &*it;
  return nullptr;
}

}  // namespace

// ---- interstitials ----

TEST(AdsManager, TheFirstInterstitialOfARunIsRefusedAndItsActionRunsAtOnce) {
  AdsLaunch l;
  l.ads().delayInterstitialOverride = 0;  // no pacing: only the first-request rule refuses
  ASSERT_TRUE(l.UntilReady(AdFormat::Interstitial));
  int runs = 0;
  // A refusal returns false but still runs the action, inside the call, so the game's flow goes on
  // without an ad.
  EXPECT_FALSE(l.ads().ShowInterstitial([&] { ++runs; }));
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(l.mediation().Received().shows.empty());

  EXPECT_TRUE(l.ads().ShowInterstitial([&] { ++runs; }));
  EXPECT_EQ(runs, 1) << "the action waits for the ad to close";
  ASSERT_TRUE(l.Until([&] { return runs == 2; }));
  // The extra half second would expose a second run of the action after the close.
  l.Seconds(0.5);
  EXPECT_EQ(runs, 2) << "the action runs once";
  EXPECT_EQ(l.mediation().Received().shows.size(), 1u);
  // Two requests were made but one ad was shown: the counter and the session event follow the ad,
  // not the request.
  EXPECT_EQ(l.store().GetInterstitialsNb(), 1);
  EXPECT_EQ(l.session().events["interstitial_show"], 1);
}

// The variable runs counts refusals as well as closed ads, since both run the action: 1 and 2 are
// refusals, 3 is a closed ad, 4 a refusal and 5 the forced ad's close.
TEST(AdsManager, InterstitialsArePacedInRealTimeAndForceSkipsOnlyThePacing) {
  AdsLaunch l;  // InterstitialInterval 20 s
  ASSERT_TRUE(l.UntilReady(AdFormat::Interstitial));
  int runs = 0;
  auto count = [&] { ++runs; };
  l.ads().ShowInterstitial(count);  // the run's first request
  EXPECT_FALSE(l.ads().ShowInterstitial(count)) << "the interval counts from start-up";
  // Just over the 20 s interval, so the same request that was refused a moment ago is accepted.
  l.Seconds(20.1);
  EXPECT_TRUE(l.ads().ShowInterstitial(count));
  ASSERT_TRUE(l.Until([&] { return runs == 3; }));

  // A new ad has to be loaded first; otherwise the refusal below could come from a missing ad
  // instead of the pacing.
  ASSERT_TRUE(l.UntilReady(AdFormat::Interstitial));
  EXPECT_FALSE(l.ads().ShowInterstitial(count)) << "within 20 s of the last close";
  EXPECT_EQ(runs, 4);
  EXPECT_TRUE(l.ads().ShowInterstitial(count, -1, true)) << "force skips the pacing";
  ASSERT_TRUE(l.Until([&] { return runs == 5; }));

  // The game clock stops; the interval still runs out in real time.
  ASSERT_TRUE(l.UntilReady(AdFormat::Interstitial));
  l.world.GetTime().SetTimeScale(0.0f);
  // Counted from the last close, 19.0 s plus the short reload stays under 20 s, and another 1.2 s
  // passes it. The refused request in between does not restart the interval.
  l.Seconds(19.0);
  EXPECT_FALSE(l.ads().ShowInterstitial(count));
  l.Seconds(1.2);
  EXPECT_TRUE(l.ads().ShowInterstitial(count));
}

TEST(AdsManager, ADelayedInterstitialShowsTheSpinningLoaderAndAsksAfterTheDelay) {
  AdsLaunch l;
  l.ads().delayInterstitialOverride = 0;
  ASSERT_TRUE(l.UntilReady(AdFormat::Interstitial));
  EXPECT_FALSE(Shown(l.ads().iInterstitial));
  // Uses up the refusal of the run's first request, so the next call is the one that is accepted.
  l.ads().ShowInterstitial();
  bool done = false;
  // The call answers true at once, although the mediation service is asked for the ad only when
  // the delay has run out.
  ASSERT_TRUE(l.ads().ShowInterstitial([&] { done = true; }, 2.0f));
  EXPECT_TRUE(Shown(l.ads().iInterstitial));
  const engine::Quat start = l.ads().iLoader->GetTransform().LocalRotation();
  l.Seconds(1.9);
  EXPECT_TRUE(l.mediation().Received().shows.empty()) << "2 s of game time first";
  EXPECT_NE(l.ads().iLoader->GetTransform().LocalRotation(), start) << "the loader turns";
  // That makes 2.1 s in all, just past the delay of 2 s.
  l.Seconds(0.2);
  EXPECT_EQ(l.mediation().Received().shows.size(), 1u);
  ASSERT_TRUE(l.Until([&] { return done; }));
  EXPECT_FALSE(Shown(l.ads().iInterstitial));
}

TEST(AdsManager, TheGameClockAndMusicStopWhileAFullScreenAdShowsAndComeBackAfter) {
  for (AdFormat format : {AdFormat::Interstitial, AdFormat::Rewarded}) {
    SCOPED_TRACE(engine::ToString(format));
    AdsLaunch l({.music = true});
    l.ads().delayInterstitialOverride = 0;
    ASSERT_TRUE(l.UntilReady());
    ASSERT_TRUE(l.music() && l.music()->IsPlaying());
    // A scale other than 1 tells restoring the saved value apart from simply resetting the clock
    // to normal speed.
    l.world.GetTime().SetTimeScale(0.5f);  // a slowed moment of the game
    bool done = false;
    if (format == AdFormat::Interstitial) {
      // Only interstitials have the first-request refusal, so the rewarded branch needs no extra
      // call.
      l.ads().ShowInterstitial();
      ASSERT_TRUE(l.ads().ShowInterstitial([&] { done = true; }));
    } else {
      ASSERT_TRUE(l.ads().ShowRewarded([&](bool) { done = true; }));
    }
    // The music is paused by the request itself, before the wait for the ad to appear.
    EXPECT_TRUE(l.music()->IsPaused());
    ASSERT_TRUE(l.Until([&] { return l.ads().IsInterstitialOrRewardedVisible(); }));
    EXPECT_EQ(l.timeScale(), 0.0f);
    const double gameTime = l.world.GetTime().GameTime();
    // Shorter than both ads, which last 2 s and 3 s in this fixture, so the ad is still on screen
    // for the checks that follow.
    l.Seconds(1.0);
    EXPECT_EQ(l.world.GetTime().GameTime(), gameTime);
    EXPECT_TRUE(l.mediation().Visible()) << "the ad itself runs in real time";
    ASSERT_TRUE(l.Until([&] { return done; }));
    EXPECT_FALSE(l.ads().IsInterstitialOrRewardedVisible());
    EXPECT_EQ(l.timeScale(), 0.5f) << "the scale saved when the ad appeared";
    EXPECT_TRUE(l.music()->IsPlaying());
  }
}

TEST(AdsManager, AnInterstitialThatFailsToDisplayStillFinishesItsRequest) {
  AdsLaunch l({.music = true});
  l.ads().delayInterstitialOverride = 0;
  ASSERT_TRUE(l.UntilReady(AdFormat::Interstitial));
  // Set once the ad is ready, so the load succeeds and only the display fails.
  l.mediation().Settings(AdFormat::Interstitial).displayFailing = true;
  l.ads().ShowInterstitial();
  int runs = 0;
  ASSERT_TRUE(l.ads().ShowInterstitial([&] { ++runs; }, 0.0f));  // delai 0: with the overlay
  EXPECT_TRUE(Shown(l.ads().iInterstitial));
  EXPECT_TRUE(l.music()->IsPaused());
  // Taken before the failure, so that the later comparison sees only loads asked for after it.
  const size_t loads = l.LoadsOf(kInterUnit).size();

  // The failure must go through the same clean-up as a close: the action runs once, the overlay
  // goes, the music resumes and the clock keeps its normal scale.
  ASSERT_TRUE(l.Until([&] { return runs > 0; }));
  l.Seconds(0.5);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(Shown(l.ads().iInterstitial));
  EXPECT_TRUE(l.music()->IsPlaying());
  EXPECT_EQ(l.timeScale(), 1.0f);
  EXPECT_GT(l.LoadsOf(kInterUnit).size(), loads) << "loads again at once";
  EXPECT_EQ(l.store().GetInterstitialsNb(), 0) << "nothing was displayed";

  // With display working again and pacing off, an accepted request shows that the failed one left
  // no request in progress.
  l.mediation().Settings(AdFormat::Interstitial).displayFailing = false;
  ASSERT_TRUE(l.UntilReady(AdFormat::Interstitial));
  EXPECT_TRUE(l.ads().ShowInterstitial()) << "the failed request no longer blocks the next";
}

// ---- rewarded ----

namespace {

// One way a rewarded request can end. A null hook means that step is left out.
struct RewardedCase {
  const char* what;
  std::function<void(AdsLaunch&)> before;  // before the services start loading
  std::function<void(AdsLaunch&)> during;  // once the ad is on screen
  // True means the request was accepted, not that an ad was seen: an ad that fails to display
  // still gives true here, and then the action receives false.
  bool shows;                              // ShowRewarded's answer
  bool rewarded;                           // the action's argument
};

}  // namespace

TEST(AdsManager, ARewardedRequestAnswersOnceWithWhetherTheRewardWasEarned) {
  const RewardedCase cases[] = {
      {"watched to the end", nullptr, nullptr, true, true},
      {"closed early", nullptr, [](AdsLaunch& l) { EXPECT_TRUE(l.mediation().Close()); }, true, false},
      {"no ad could load",
       [](AdsLaunch& l) { l.mediation().Settings(AdFormat::Rewarded).loadFailing = true; }, nullptr, false, false},
      {"the ad failed to display",
       [](AdsLaunch& l) { l.mediation().Settings(AdFormat::Rewarded).displayFailing = true; }, nullptr, true, false},
  };
  for (const RewardedCase& c : cases) {
    SCOPED_TRACE(c.what);
    AdsLaunch l({.music = true});
    // Runs before the first frame, so a failure setting already applies to the first load.
    if (c.before) c.before(l);
    if (c.shows) {
      ASSERT_TRUE(l.UntilReady(AdFormat::Rewarded));
    } else {
      // A failing load never becomes ready, so this case waits a fixed second, well beyond the 0.1
      // s a load takes.
      l.Seconds(1.0);
      EXPECT_FALSE(l.ads().IsRewardBasedVideo());
    }
    std::vector<bool> answers;
    EXPECT_EQ(l.ads().ShowRewarded([&](bool r) { answers.push_back(r); }), c.shows);
    if (c.during) {
      ASSERT_TRUE(l.Until([&] { return l.ads().rewardedVisible(); }));
      // Half a second into a 3 s ad, so closing it now ends it before the reward is earned.
      l.Seconds(0.5);
      c.during(l);
    }
    ASSERT_TRUE(l.Until([&] { return !answers.empty(); }));
    // Leaves time for a wrong second answer, which the comparison of the whole list would then
    // reveal.
    l.Seconds(0.5);
    EXPECT_EQ(answers, std::vector<bool>{c.rewarded});
    EXPECT_FALSE(l.ads().IsInterstitialOrRewardedVisible());
    EXPECT_EQ(l.timeScale(), 1.0f);
    EXPECT_TRUE(l.music()->IsPlaying());
    // Whatever happened, a new ad is on its way (a failed load is retried).
    l.mediation().Settings(AdFormat::Rewarded).loadFailing = false;
    // Three seconds cover the 2 s wait before a retry plus the 0.1 s load.
    EXPECT_TRUE(l.Until([&] { return l.ads().IsRewardBasedVideo(); }, 3.0));
  }
}

TEST(AdsManager, AFailedLoadIsRetriedAfterTwoSecondsOfGameTime) {
  AdsLaunch l;
  l.mediation().Settings(AdFormat::Rewarded).loadFailing = true;
  ASSERT_TRUE(l.Until([&] { return l.LoadsOf(kRewardedUnit).size() == 1; }));
  // A load takes 0.1 s, so by now the failure has come and about 0.1 s of the retry wait has
  // passed.
  l.Seconds(0.2);  // the failure has arrived
  l.world.GetTime().SetTimeScale(0.0f);
  l.Seconds(5.0);
  EXPECT_EQ(l.LoadsOf(kRewardedUnit).size(), 1u) << "the wait is in game time";
  l.world.GetTime().SetTimeScale(1.0f);
  // Together with the 0.1 s or so from before the freeze this makes about 1.8 s of game time,
  // still short of two. The next 0.2 s completes the wait.
  l.Seconds(1.7);
  EXPECT_EQ(l.LoadsOf(kRewardedUnit).size(), 1u);
  l.Seconds(0.2);
  EXPECT_EQ(l.LoadsOf(kRewardedUnit).size(), 2u);
}

TEST(AdsManager, ARequestMadeWhileAnotherIsInProgressIsRefusedWithoutTakingItsCallback) {
  AdsLaunch l;
  l.ads().delayInterstitialOverride = 0;
  ASSERT_TRUE(l.UntilReady());
  // Without this, the interstitial below could be refused for being the first, which would prove
  // nothing about the request in progress.
  l.ads().ShowInterstitial();  // spends the run's first-request refusal
  std::vector<std::string> calls;
  ASSERT_TRUE(l.ads().ShowRewarded([&](bool r) { calls.push_back(r ? "first:true" : "first:false"); }));
  // The refused caller gets its own answer, false, at once, while the first callback stays
  // registered for the ad under way.
  EXPECT_FALSE(l.ads().ShowRewarded([&](bool r) { calls.push_back(r ? "second:true" : "second:false"); }));
  EXPECT_FALSE(l.ads().ShowInterstitial([&] { calls.push_back("interstitial"); }));
  // Both refusals have answered in call order before any frame is stepped, and the first request
  // is still open.
  EXPECT_EQ(calls, (std::vector<std::string>{"second:false", "interstitial"}));
  ASSERT_TRUE(l.Until([&] { return calls.size() == 3; }));
  l.Seconds(0.5);
  EXPECT_EQ(calls.back(), "first:true");
  EXPECT_EQ(calls.size(), 3u);
}

TEST(AdsManager, WithoutAdUnitsEveryRequestIsRefusedAndTheWarningSaysSo) {
  // Created before the launch so that it also catches what is logged at start-up.
  engine::LogCapture log;
  // The options are merged over the fixture's configuration, so the units must be overridden with
  // empty strings; leaving them out would keep the fixture's values.
  AdsLaunch l({.config = {{"AndroidInterstitial", ""}, {"AndroidRewarded", ""}, {"AndroidBanner", ""}}});
  l.Seconds(1.0);
  EXPECT_EQ(log.Count("[Morvane][CONFIG][Ads] not init"), 1);
  EXPECT_TRUE(l.mediation().Received().initRequests.empty());
  EXPECT_FALSE(l.qv->mmpManager()->IsStarted()) << "attribution starts with advertising";
  int runs = 0;
  EXPECT_FALSE(l.ads().ShowInterstitial([&] { ++runs; }));
  EXPECT_FALSE(l.ads().ShowInterstitial([&] { ++runs; }));
  std::vector<bool> answers;
  EXPECT_FALSE(l.ads().ShowRewarded([&](bool r) { answers.push_back(r); }));
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(answers, std::vector<bool>{false});
  l.ads().HideBanner(false);
  // One warning at start-up and one more over all the calls since, so it is not repeated for each
  // refused request.
  EXPECT_EQ(log.Count("[Morvane][CONFIG][Ads] not init"), 2);
}

TEST(AdsManager, StartUpHandsTheServiceItsKeyUserAndConsent) {
  AdsLaunch l;
  // The choice is stored before the first frame, so start-up finds it and passes it on. The
  // fixture sets the initialisation latency to 0, so two frames are enough.
  l.store().SetGdprAds(false);
  l.Frames(2);
  ASSERT_EQ(l.mediation().Received().initRequests.size(), 1u);
  const engine::MediationSettings& s = l.mediation().Received().initRequests[0];
  EXPECT_EQ(s.sdkKey, SdkKey());
  EXPECT_EQ(s.userId, l.outside().Device().DeviceUniqueIdentifier());
  EXPECT_FALSE(s.verboseLogging);
  // Comparing the whole list also shows that consent was handed over once, without an earlier
  // value before it.
  EXPECT_EQ(l.mediation().Received().consent, std::vector<bool>{false});
  EXPECT_EQ(l.mediation().Received().ageRestricted, std::vector<bool>{false});
  EXPECT_TRUE(l.qv->mmpManager()->IsStarted());
}

// ---- banner ----

TEST(AdsBanner, ShowsAtStartUpWithItsBackdropAndHidesOnRequest) {
  AdsLaunch l;
  // No call asks for the banner here; it has to appear as part of start-up.
  ASSERT_TRUE(l.Until([&] { return l.mediation().BannerVisible(); }));
  EXPECT_EQ(l.mediation().BannerAt(), engine::BannerPosition::BottomCenter);
  EXPECT_TRUE(Shown(l.ads().iBanner));
  l.Frames(2);
  EXPECT_EQ(l.session().events["banner_show"], 1);
  ASSERT_EQ(l.session().ads_banner.size(), 1u);
  EXPECT_EQ(l.session().ads_banner[0].placement, AdsManager::BANNER_PLACEMENT);

  // Hiding and showing act within the call, with no frame in between, and the backdrop follows the
  // banner both ways.
  l.ads().HideBanner(true);
  EXPECT_FALSE(l.mediation().BannerVisible());
  EXPECT_FALSE(Shown(l.ads().iBanner));
  l.ads().HideBanner(false);
  EXPECT_TRUE(l.mediation().BannerVisible());
  EXPECT_TRUE(Shown(l.ads().iBanner));
}

// ---- header bidding ----

TEST(AdsBidding, OnlyTheFirstLoadOfEachFormatCarriesTheBidAnswer) {
  for (bool noBid : {false, true}) {
    SCOPED_TRACE(noBid ? "no bid" : "a bid");
    AdsLaunch l({.config = {{"BiddingAndroidAppID", "bid-app"},
                            {"BiddingAndroidInterstitial", "bid-inter"},
                            {"BiddingAndroidRewarded", "bid-rewarded"},
                            {"BiddingAndroidBanner", "bid-banner"}}});
    // Set before the first frame, so it already holds when the first bids are requested.
    l.bidding().SetNoBid(noBid);
    ASSERT_TRUE(l.UntilReady());
    ASSERT_TRUE(l.Until([&] { return l.mediation().BannerVisible(); })) << "created after its bid, shown as asked";

    // A reference to the live record, so the count at the end of the test also includes requests
    // made after this point.
    const auto& bids = l.bidding().Received();
    EXPECT_EQ(bids.initRequests, std::vector<std::string>{"bid-app"});
    EXPECT_EQ(bids.adNetwork, engine::LocalAdMediation::PLATFORM_NAME);
    EXPECT_TRUE(bids.locationEnabled);
    // The expected order is banner, interstitial, rewarded. The size is asserted first because the
    // loop indexes three entries.
    ASSERT_EQ(bids.requests.size(), 3u);
    const std::tuple<engine::BidAdType, int, int, std::string> expected[] = {
        {engine::BidAdType::Banner, 320, 50, "bid-banner"},
        {engine::BidAdType::Video, 320, 480, "bid-inter"},
        {engine::BidAdType::Video, 320, 480, "bid-rewarded"}};
    for (size_t i = 0; i < 3; ++i) {
      const auto& r = bids.requests[i];
      EXPECT_EQ(std::tie(r.type, r.width, r.height, r.slotId), expected[i]) << i;
    }

    // A missing bid does not stop the load: it still goes out, with the error in place of the
    // response.
    const char* carried = noBid ? AdMediationSdk::EXTRA_BID_ERROR : AdMediationSdk::EXTRA_BID_RESPONSE;
    for (const std::string& unit : {kInterUnit, kRewardedUnit, kBannerUnit}) {
      const auto loads = l.LoadsOf(unit);
      ASSERT_EQ(loads.size(), 1u) << unit;
      EXPECT_EQ(loads[0].extras.count(carried), 1u) << unit;
    }
    // Watching the ad to its end makes the manager load the next one, which gives the second load
    // to inspect.
    ASSERT_EQ(l.WatchRewarded(), 1);
    const auto loads = l.LoadsOf(kRewardedUnit);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_TRUE(loads[1].extras.empty()) << "later loads go straight to the mediation service";
    // Still three, so the later load asked for no new bid.
    EXPECT_EQ(bids.requests.size(), 3u);
  }
}

// ---- revenue ----

TEST(AdsRevenue, APaidImpressionReachesAnalyticsTheSessionAttributionAndTheCounters) {
  AdsLaunch l({.config = {{"AndroidBanner", ""}}});  // only the rewarded impression pays
  // Country, revenue and network are set before the first frame, so they are in force when the ad
  // is loaded and shown.
  l.mediation().SetCountryCode("FR");
  l.mediation().Settings(AdFormat::Rewarded).revenue = 0.02;
  l.mediation().Settings(AdFormat::Rewarded).networkName = "TestNetwork";
  ASSERT_EQ(l.WatchRewarded(), 1);

  const engine::AnalyticsEvent* e = LastEvent(l, AdsManager::IMPRESSION_EVENT);
  ASSERT_TRUE(e);
  using P = engine::AnalyticsParameter;
  // The comparison covers names, values and order, so adding or moving a parameter of this event
  // breaks it.
  EXPECT_EQ(e->parameters, (std::vector<P>{{"ad_platform", std::string("LocalMediation")},
                                           {"ad_source", std::string("TestNetwork")},
                                           {"ad_unit_name", kRewardedUnit},
                                           {"ad_format", std::string("REWARDED")},
                                           {"value", 0.02},
                                           {"currency", std::string("USD")}}));

  ASSERT_EQ(l.session().ads_rewarded.size(), 1u);
  const AdData& d = l.session().ads_rewarded[0];
  EXPECT_FLOAT_EQ(d.revenue, 0.02f);
  EXPECT_EQ(d.country_code, "FR");
  EXPECT_EQ(d.network_name, "TestNetwork");
  EXPECT_EQ(d.ad_unit_id, kRewardedUnit);
  // For these two fields only their presence is checked, not their value.
  EXPECT_FALSE(d.creative_id.empty());
  EXPECT_FALSE(d.network_placement.empty());
  // Impressions are filed by format, so a rewarded one must leave the interstitial list empty.
  EXPECT_TRUE(l.session().ads_interstitial.empty());

  ASSERT_EQ(l.campaign().Received().revenues.size(), 1u);
  const engine::AdRevenue& r = l.campaign().Received().revenues[0];
  EXPECT_EQ(r.source, "LocalMediation");
  EXPECT_DOUBLE_EQ(r.revenue, 0.02);
  EXPECT_EQ(r.network, "TestNetwork");
  EXPECT_EQ(r.adUnit, kRewardedUnit);

  EXPECT_EQ(l.store().GetRewardedsNb(), 1);
  EXPECT_EQ(l.session().events["rewarded_show"], 1);
}

TEST(AdsRevenue, SmallImpressionsAreAddedUpPerBucketUntilWorthOneEvent) {
  AdsLaunch l({.config = {{"AndroidBanner", ""}}});  // only rewarded impressions pay here
  l.mediation().Settings(AdFormat::Rewarded).revenue = 0.00006;
  ASSERT_EQ(l.WatchRewarded(), 1);
  // A single 0.00006 is too small for an event, so it is kept in the stored revenue instead.
  EXPECT_EQ(l.analytics().Count(AdsManager::IMPRESSION_EVENT), 0);
  const std::map<std::string, double> stored = l.store().GetVelBrookRevenue();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_NEAR(stored.at("REWARDEDLocalExchangeUS"), 0.00006, 1e-12);

  // The second impression brings the bucket to 0.00006 + 0.00006 = 0.00012, which is enough for
  // one event.
  ASSERT_EQ(l.WatchRewarded(), 1);
  ASSERT_EQ(l.analytics().Count(AdsManager::IMPRESSION_EVENT), 1);
  const engine::AnalyticsEvent* e = LastEvent(l, AdsManager::IMPRESSION_EVENT);
  EXPECT_EQ(e->parameters[4].name, "value");
  // The event carries the sum of the bucket, not the amount of the impression that completed it.
  EXPECT_NEAR(std::get<double>(e->parameters[4].value), 0.00012, 1e-12);
  EXPECT_TRUE(l.store().GetVelBrookRevenue().empty()) << "the reported bucket is removed";
}

TEST(AdsRevenue, ASmallAmountSurvivesARestart) {
  // Declared outside the inner scope, so the preferences file outlives the first launch. That
  // scope also ends the first launch before the second starts, as only one may be alive.
  TempDir prefsDir;
  const std::string prefs = prefsDir.File("prefs.sqlite");
  {
    AdsLaunch first({.config = {{"AndroidBanner", ""}}, .prefsFile = prefs});
    first.mediation().Settings(AdFormat::Rewarded).revenue = 0.00006;
    ASSERT_EQ(first.WatchRewarded(), 1);
    EXPECT_EQ(first.analytics().Count(AdsManager::IMPRESSION_EVENT), 0);
  }
  AdsLaunch second({.config = {{"AndroidBanner", ""}}, .prefsFile = prefs});
  // Differs from the first amount, so the 0.00011 expected below can only be 0.00006 carried over
  // plus 0.00005.
  second.mediation().Settings(AdFormat::Rewarded).revenue = 0.00005;
  ASSERT_EQ(second.WatchRewarded(), 1);
  ASSERT_EQ(second.analytics().Count(AdsManager::IMPRESSION_EVENT), 1);
  const engine::AnalyticsEvent* e = LastEvent(second, AdsManager::IMPRESSION_EVENT);
  EXPECT_NEAR(std::get<double>(e->parameters[4].value), 0.00011, 1e-12);
}

// ---- the overlay the desktop game draws ----

TEST(AdsOverlay, CountsDownInRealTimeAndTakesTheCloseButtonOnceAllowed) {
  AdsLaunch l;  // interstitials last 2 s, closable after 1 s
  l.ads().delayInterstitialOverride = 0;
  ASSERT_TRUE(l.UntilReady(AdFormat::Interstitial));
  // The overlay is reached through the mediation service, so the reference must not be used after
  // the launch is gone.
  engine::AdOverlay& o = *l.mediation().Overlay();
  EXPECT_FALSE(o.Visible());
  EXPECT_EQ(o.SecondsLeft(), 0.0f);
  l.ads().ShowInterstitial();
  bool done = false;
  ASSERT_TRUE(l.ads().ShowInterstitial([&] { done = true; }));
  ASSERT_TRUE(l.Until([&] { return o.Visible(); }));
  EXPECT_EQ(o.Format(), AdFormat::Interstitial);
  EXPECT_EQ(o.AdUnitId(), kInterUnit);
  EXPECT_NEAR(o.SecondsLeft(), 2.0f, 1e-4f);
  EXPECT_FALSE(o.CloseAllowed());
  // Before closing is allowed, Close changes nothing and reports false.
  EXPECT_FALSE(o.Close());

  l.Seconds(0.5);  // the game clock is frozen; the countdown is not
  EXPECT_NEAR(o.SecondsLeft(), 1.5f, kFrame);
  // The ad has now run for about 1.1 s, past the 1 s after which it may be closed.
  l.Seconds(0.6);
  EXPECT_TRUE(o.CloseAllowed());
  EXPECT_TRUE(o.Close());
  EXPECT_FALSE(o.Visible());
  EXPECT_FALSE(done) << "the hidden event comes on a later frame";
  l.Frames(1);
  EXPECT_TRUE(done);
  // The normal scale is back by the time the action has run.
  EXPECT_EQ(l.timeScale(), 1.0f);
}

// ---- privacy ----

TEST(AdsManager, ThePrivacyButtonOpensOnlyAWebAddressWhenConsentRulesDoNotApply) {
  // One address is a web page and the other a local file. IsWebAddress picks which outcome is
  // expected for each.
  for (const std::string& url : {std::string("https://example.org/privacy"), std::string("file:///etc/passwd")}) {
    SCOPED_TRACE(url);
    AdsLaunch l({.config = {{"DATA_PRIVACY_URL", url}}});
    auto browser = std::make_shared<engine::RecordingBrowser>();
    // The recording browser is put in before the first frame and keeps lists of opened and refused
    // addresses for the test to compare.
    l.outside().SetBrowser(browser);
    ASSERT_TRUE(l.UntilReady(AdFormat::Rewarded));
    ASSERT_FALSE(l.ads().HasDataPrivacy());
    l.ads().DisplayGDPR();
    if (engine::IsWebAddress(url)) {
      EXPECT_EQ(browser->Opened(), std::vector<std::string>{url});
    } else {
      EXPECT_TRUE(browser->Opened().empty());
      EXPECT_EQ(browser->Refused(), std::vector<std::string>{url});
    }
  }
}

TEST(AdsManager, WhereConsentRulesApplyThePrivacyButtonOpensTheDialogWithTheBannerAway) {
  AdsLaunch l;
  auto browser = std::make_shared<engine::RecordingBrowser>();
  l.outside().SetBrowser(browser);
  // Set before the first frame, so the services already find it when they start.
  l.mediation().SetConsentDialogState(engine::ConsentDialogState::Applies);
  ASSERT_TRUE(l.Until([&] { return l.mediation().BannerVisible(); }));
  ASSERT_TRUE(l.ads().HasDataPrivacy());
  GdprManager& gdpr = *l.qv->gdprManager();
  ASSERT_FALSE(gdpr.IsShown());

  l.ads().DisplayGDPR();
  EXPECT_TRUE(gdpr.IsShown());
  EXPECT_FALSE(l.mediation().BannerVisible()) << "the banner leaves room for the dialog";
  EXPECT_TRUE(browser->Opened().empty());
  // Start-up may have handed over a consent value already, so the check after Accept compares with
  // this count and not with a fixed number.
  const size_t consents = l.mediation().Received().consent.size();

  gdpr.Accept();
  // The banner and the consent value are checked two frames after the answer, not directly after
  // Accept.
  l.Frames(2);
  EXPECT_FALSE(gdpr.IsShown());
  EXPECT_EQ(l.mediation().Received().consent.size(), consents + 1) << "the answer goes to the mediation service";
  EXPECT_TRUE(l.mediation().BannerVisible()) << "and the banner comes back";
}
