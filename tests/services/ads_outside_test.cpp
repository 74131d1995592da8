// The local ad-mediation and header-bidding stand-ins on their own: answers on
// later frames in real time, event order, failures, key checks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads_fixture.h"
#include "engine/core/log.h"

using namespace ads_test;

namespace {

// A world with only its outside services, and a recorder of mediation events.
struct Bare {
  Bare() {
    // With no latency the service is ready after one step, which Start relies on.
    m.SetInitLatency(0.0f);
    m.Settings(AdFormat::Rewarded).loadSeconds = 0.2f;
    m.Settings(AdFormat::Rewarded).showSeconds = 1.0f;
    auto& e = m.Rewarded;
    // Each handler appends one line as its event is raised, so comparing events as a whole checks
    // the order as well as the content. The handlers hold this, so a Bare must stay where it was
    // built.
    e.OnAdLoadedEvent.Subscribe([this](const std::string& u, const engine::AdInfo&) { events.push_back("loaded " + u); });
    e.OnAdLoadFailedEvent.Subscribe(
        [this](const std::string& u, const engine::AdError& err) { events.push_back("load failed " + u + " " + std::to_string(err.code)); });
    e.OnAdDisplayedEvent.Subscribe([this](const std::string& u, const engine::AdInfo&) { events.push_back("displayed " + u); });
    e.OnAdRevenuePaidEvent.Subscribe(
        [this](const std::string& u, const engine::AdInfo& a) { events.push_back("revenue " + u + " " + a.formatLabel); });
    e.OnAdReceivedRewardEvent.Subscribe(
        [this](const std::string& u, const engine::AdReward&, const engine::AdInfo&) { events.push_back("reward " + u); });
    e.OnAdHiddenEvent.Subscribe([this](const std::string& u, const engine::AdInfo&) { events.push_back("hidden " + u); });
    e.OnAdDisplayFailedEvent.Subscribe([this](const std::string& u, const engine::AdError& err, const engine::AdInfo&) {
      events.push_back("display failed " + u + " " + std::to_string(err.code));
    });
  }
  // Adds up whole frames until s is covered. The 1e-9 absorbs the rounding of repeated addition,
  // which could otherwise add a frame: with frames of 1/60 s, 0.15 s is 9 steps.
  void Seconds(double s) {
    for (double t = 0; t < s - 1e-9; t += kFrame) world.Step(kFrame);
  }
  // The assertion ends only this function, not the test that called it; a test goes on after a
  // failed start.
  void Start() {
    m.Initialize({SdkKey(), "user", false});
    world.Step(kFrame);
    ASSERT_TRUE(m.IsInitialized());
  }

  // Declared before the two references, since members are initialised in this order and both are
  // taken from the world. The reference casts throw std::bad_cast if the world holds other
  // implementations.
  engine::World world;
  engine::LocalAdMediation& m =
      dynamic_cast<engine::LocalAdMediation&>(world.GetSystem<engine::OutsideServices>().AdMediation());
  engine::LocalHeaderBidding& bidding =
      dynamic_cast<engine::LocalHeaderBidding&>(world.GetSystem<engine::OutsideServices>().HeaderBidding());
  std::vector<std::string> events;
};

}  // namespace

TEST(AdsLocalMediation, ARewardedAdLoadsShowsPaysRewardsAndHidesInThatOrderInRealTime) {
  Bare b;
  b.Start();
  b.m.LoadAd(AdFormat::Rewarded, "r");
  b.world.GetTime().SetTimeScale(0.0f);  // ads do not care
  b.Seconds(0.15);
  EXPECT_TRUE(b.events.empty()) << "a load takes its set time";
  b.Seconds(0.1);
  EXPECT_EQ(b.events, std::vector<std::string>{"loaded r"});
  EXPECT_TRUE(b.m.IsAdReady(AdFormat::Rewarded, "r"));
  EXPECT_FALSE(b.m.IsAdReady(AdFormat::Interstitial, "r"));

  b.m.ShowAd(AdFormat::Rewarded, "r");
  EXPECT_FALSE(b.m.IsAdReady(AdFormat::Rewarded, "r")) << "a shown ad is used up";
  EXPECT_EQ(b.events.size(), 1u) << "nothing inside the call";
  // Halfway through the 1 s show: display and revenue come early, reward and close only once the
  // time is up.
  b.Seconds(0.5);
  EXPECT_EQ(b.events, (std::vector<std::string>{"loaded r", "displayed r", "revenue r REWARDED"}));
  b.Seconds(0.6);
  EXPECT_EQ(b.events, (std::vector<std::string>{"loaded r", "displayed r", "revenue r REWARDED", "reward r", "hidden r"}));
}

TEST(AdsLocalMediation, EarlyCloseFailuresAndUnreadyUnitsAreReportedAsEvents) {
  Bare b;
  b.Start();
  b.m.LoadAd(AdFormat::Rewarded, "r");
  b.Seconds(0.3);
  b.m.ShowAd(AdFormat::Rewarded, "r");
  b.Seconds(0.2);
  ASSERT_TRUE(b.m.Close());
  // Well past the 0.8 s that were left of the show, so a timer still running would add its events
  // here.
  b.Seconds(2.0);
  EXPECT_EQ(b.events, (std::vector<std::string>{"loaded r", "displayed r", "revenue r REWARDED", "hidden r"}))
      << "closed early: no reward, and the timer does not finish it again";

  b.events.clear();
  // The earlier show used up the loaded ad, so this one is answered with NotReady. Both answers
  // come as events in the order of the calls.
  b.m.ShowAd(AdFormat::Rewarded, "r");  // not loaded again
  b.m.Settings(AdFormat::Rewarded).loadFailing = true;
  b.m.LoadAd(AdFormat::Rewarded, "r");
  b.Seconds(0.3);
  EXPECT_EQ(b.events, (std::vector<std::string>{"display failed r " + std::to_string(engine::AdError::NotReady),
                                                "load failed r " + std::to_string(engine::AdError::NoFill)}));

  b.events.clear();
  // Loading has to work again here, or the show would fail as NotReady before it came to the
  // display.
  b.m.Settings(AdFormat::Rewarded).loadFailing = false;
  b.m.Settings(AdFormat::Rewarded).displayFailing = true;
  b.m.LoadAd(AdFormat::Rewarded, "r");
  b.Seconds(0.3);
  b.m.ShowAd(AdFormat::Rewarded, "r");
  b.Seconds(0.1);
  EXPECT_EQ(b.events, (std::vector<std::string>{"loaded r", "display failed r " +
                                                                std::to_string(engine::AdError::DisplayFailed)}));
  EXPECT_FALSE(b.m.IsAdReady(AdFormat::Rewarded, "r")) << "the failed creative is spent";
}

TEST(AdsLocalMediation, ARefusedKeyNeverStartsTheServiceAndIsNotLogged) {
  for (const std::string& key : {std::string(), std::string(85, 'a'), std::string(85, 'a') + "!"}) {
    engine::LogCapture log;
    Bare b;
    b.m.Initialize({key, "user", false});
    b.Seconds(1.0);
    EXPECT_FALSE(b.m.IsInitialized());
    EXPECT_TRUE(log.Contains("the service does not start"));
    // An empty string is found at position 0 of every line, so the search makes sense only for the
    // other two keys.
    if (!key.empty()) {
      for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find(key), std::string::npos) << line.text;
    }
    // A load on a service that did not start is still answered, so a caller waiting for an event
    // is not left hanging.
    b.m.LoadAd(AdFormat::Rewarded, "r");
    b.Seconds(0.1);
    EXPECT_EQ(b.events, std::vector<std::string>{"load failed r " + std::to_string(engine::AdError::NotInitialized)});
  }
}

TEST(AdsHeaderBidding, ARequestAnswersOnceAfterItsLatencyUnlessReleased) {
  Bare b;
  b.bidding.SetLatency(0.2f);
  std::vector<std::string> answers;
  auto start = [&](const std::shared_ptr<engine::BidRequest>& r) {
    r->Start([&](const engine::BidResponse& resp) { answers.push_back("bid " + resp.slotId); },
             [&](const engine::BidError& e) { answers.push_back("error " + std::to_string(e.code)); });
  };
  // The test keeps no pointer to this request, yet its error arrives: a caller need not hold a
  // started request to be answered.
  start(b.bidding.CreateVideoRequest(320, 480, "slot"));
  b.Seconds(0.3);
  EXPECT_EQ(answers, std::vector<std::string>{"error " + std::to_string(engine::BidError::NotInitialized)});

  b.bidding.Initialize("app");
  answers.clear();
  auto kept = b.bidding.CreateBannerRequest(320, 50, "banner-slot");
  start(kept);
  auto dropped = b.bidding.CreateVideoRequest(320, 480, "slot");
  start(dropped);
  // Released at once, well before the 0.2 s are over, so neither of its callbacks may run.
  dropped->Release();
  b.Seconds(0.15);
  EXPECT_TRUE(answers.empty());
  b.Seconds(0.1);
  EXPECT_EQ(answers, std::vector<std::string>{"bid banner-slot"});
  // Index 2 is the dropped request: the one made before Initialize is 0 and the banner is 1.
  EXPECT_TRUE(b.bidding.Received().requests[2].released);
  EXPECT_FALSE(b.bidding.Received().requests[2].answered);
}
