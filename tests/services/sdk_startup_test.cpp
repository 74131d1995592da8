#include <gtest/gtest.h>

#include "services/qv_data_manager.h"
#include "services/social_manager.h"
#include "services_fixture.h"

using namespace services_test;

TEST(SocialManager, StartsTheConfiguredSdkAndReportsActivationOnceInitialised) {
  Launch l;
  ASSERT_EQ(l.social().InitRequests().size(), 1u);
  const engine::LocalSocialSdk::InitRequest& init = l.social().InitRequests()[0];
  EXPECT_EQ(init.settings.appId, "test-social-app");
  EXPECT_EQ(init.settings.clientToken, "test-client-token");
  EXPECT_EQ(init.locale, "en_US");
  EXPECT_TRUE(l.qv->socialManager()->IsEnable());
  EXPECT_EQ(l.social().AppActivations(), 0) << "the SDK answers on a later frame";
  l.Frames(1);
  EXPECT_TRUE(l.social().IsInitialized());
  EXPECT_EQ(l.social().AppActivations(), 1);
}

TEST(SocialManager, AFailedOrMissingSetupIsReportedAndNothingIsActivated) {
  {
    engine::LogCapture log;
    Launch l;
    l.social().SetFailing(true);  // before the answer arrives
    l.Frames(2);
    EXPECT_EQ(l.social().AppActivations(), 0);
    EXPECT_TRUE(log.Contains("failed to initialise the social SDK"));
  }
  engine::LogCapture log;
  LaunchOptions o;
  // Without an app id in the configuration the manager makes no init request, so it stays disabled
  // rather than failing.
  o.config.erase("SocialAppId");
  Launch l(o);
  l.Frames(2);
  EXPECT_TRUE(l.social().InitRequests().empty());
  EXPECT_FALSE(l.qv->socialManager()->IsEnable());
  EXPECT_EQ(log.Count("[Morvane][CONFIG][Social] not started"), 1);
}

TEST(SocialManager, TheGameClockStopsWhileTheSdkHidesTheGame) {
  Launch l;
  l.Frames(1);
  // The time scale is read one frame after each visibility change: 0 while hidden, 1 once shown
  // again.
  l.social().SimulateGameVisibility(false);
  l.Frames(1);
  EXPECT_EQ(l.world.GetTime().TimeScale(), 0.0f);
  l.social().SimulateGameVisibility(true);
  l.Frames(1);
  EXPECT_EQ(l.world.GetTime().TimeScale(), 1.0f);
}

TEST(AnalyticsSdkManager, CollectionStartsAfterTheDependencyCheckWhateverItsResult) {
  for (bool failing : {false, true}) {
    SCOPED_TRACE(failing);
    engine::LogCapture log;
    Launch l;
    l.analytics().SetFailing(failing);
    // The first lost level logs two events, the played milestone and the level end, and both are
    // held until collection is on.
    l.qv->dataManager()->IncrementLevelPlayed(false);  // logged before the SDK is ready
    EXPECT_FALSE(l.analytics().IsCollectionEnabled());
    l.Frames(1);  // start-up asks for the check
    EXPECT_EQ(l.analytics().DependencyChecks(), 1);
    EXPECT_FALSE(l.analytics().IsCollectionEnabled()) << "the answer comes on a later frame";
    // The first frame sent the check; this one delivers its answer and turns collection on, even
    // when dependencies are reported missing.
    l.Frames(1);
    EXPECT_TRUE(l.analytics().IsCollectionEnabled());
    EXPECT_EQ(log.Contains("reports missing dependencies"), failing);
    ASSERT_EQ(l.analytics().Uploaded().size(), 2u) << "held events go out once collection is on";
    EXPECT_EQ(l.analytics().Uploaded()[0].name, "qv_1_level_played");
    EXPECT_EQ(l.analytics().Uploaded()[1].name, "qv_level_finished");
  }
}
