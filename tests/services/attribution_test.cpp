/*
 * Runs a whole launch against local attribution services and checks what the two adapters behind
 * MmpManager pass on to them. A switch in the config decides whether Init activates an adapter;
 * events, consent and revenue then reach the campaign service, whose Received record the tests
 * read. Answers come on a later frame, so a test steps a frame between Init and its check of the
 * campaign data. Options have to be set before the Launch is built, and the service's answers or
 * failures before Init.
 */
#include <gtest/gtest.h>

#include "services/campaign_attribution_manager.h"
#include "services/mmp_manager.h"
#include "services/qv_data_manager.h"
#include "services/token_attribution_manager.h"
#include "services_fixture.h"

using namespace services_test;

TEST(MmpManager, InitStartsTheSwitchedOnAdaptersAndRaisesOnMmpsInitOnce) {
  struct Case {
    bool token, campaign;
  };
  for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "token " << c.token << " campaign " << c.campaign);
    LaunchOptions o;
    o.config["MmpTokenAttribution"] = c.token;
    o.config["MmpCampaignAttribution"] = c.campaign;
    Launch l(o);
    MmpManager& mmp = *l.qv->mmpManager();
    ASSERT_TRUE(mmp.tokenAttributionManager && mmp.campaignAttributionManager) << "the template's references";
    EXPECT_FALSE(mmp.tokenAttributionManager->Owner().ActiveSelf()) << "adapters wait inactive";
    int raised = 0;
    mmp.OnMmpsInit.Subscribe([&] { ++raised; });
    mmp.SendEvent("early");  // before Init: adapter B has no SDK instance yet
    mmp.Init();
    // The second call must change nothing: the event count stays 1 and no service is started
    // again.
    mmp.Init();
    EXPECT_EQ(raised, 1) << "started once, raised once";
    EXPECT_EQ(mmp.tokenAttributionManager->Owner().ActiveSelf(), c.token);
    EXPECT_EQ(mmp.campaignAttributionManager->Owner().ActiveSelf(), c.campaign);
    EXPECT_EQ(l.token().StartRequests().size(), c.token ? 1u : 0u);
    EXPECT_EQ(l.campaign().Received().connects, c.campaign ? 1 : 0);
    mmp.SendEvent("5_level_played");
    // The list is the campaign service's own, so the token switch makes no difference to it.
    const std::vector<std::string> expected =
        c.campaign ? std::vector<std::string>{"5_level_played"} : std::vector<std::string>{};
    EXPECT_EQ(l.campaign().Received().events, expected) << "events before Init are not delivered";
  }
}

TEST(TokenAttributionManager, StartsInProductionWithItsLogsSuppressedAndNeverLogsTheToken) {
  {
    engine::LogCapture log;
    LaunchOptions o;
    o.config["MmpTokenAttributionAppToken"] = "secret-app-token-123";
    Launch l(o);
    l.qv->mmpManager()->Init();
    ASSERT_EQ(l.token().StartRequests().size(), 1u);
    const engine::TokenAttributionConfig& start = l.token().StartRequests()[0];
    EXPECT_EQ(start.appToken, "secret-app-token-123");
    EXPECT_EQ(start.environment, engine::AttributionEnvironment::Production);
    EXPECT_EQ(start.logLevel, engine::AttributionLogLevel::Suppress);
    EXPECT_FALSE(l.token().IsStarted()) << "the service answers on a later frame";
    l.Frames(1);
    EXPECT_TRUE(l.token().IsStarted());
    EXPECT_FALSE(log.Contains("secret-app-token-123"));
  }
  engine::LogCapture log;
  LaunchOptions o;
  // The switch is left as it is and only the token is taken away: the adapter then asks for no
  // start and logs the reason.
  o.config.erase("MmpTokenAttributionAppToken");
  Launch l(o);
  l.qv->mmpManager()->Init();
  EXPECT_TRUE(l.token().StartRequests().empty());
  EXPECT_TRUE(log.Contains("MmpTokenAttribution is on but no app token is set"));
}

TEST(CampaignAttributionManager, TheDeferredLinkAnswerFillsCampaignDataOnALaterFrame) {
  Launch l;
  l.campaign().SetDeferredLinkAnswer({{"campaign_id", "c-42"},
                                      {"campaign_name", "spring"},
                                      {"advertising_id", "ad-1"},
                                      {"ad_network", "net"},
                                      {"site_id", "s"},
                                      {"referrer", "r"},
                                      {"deferred_deeplink_url", "dinoherd://level/3"},
                                      {engine::CampaignAttributionService::CLICKED_LINK_KEY, "TRUE"},
                                      {"is_first_session", "yes"}});
  CampaignAttributionManager& b = *l.qv->mmpManager()->campaignAttributionManager;
  l.qv->mmpManager()->Init();
  EXPECT_FALSE(b.campaignData.is_init) << "never inside the request";
  l.Frames(1);
  const CampaignData& d = b.campaignData;
  EXPECT_TRUE(d.is_init);
  EXPECT_EQ(d.campaign_id, "c-42");
  // Five members checked in one go: spring, ad-1, net, s and r, joined in that order.
  EXPECT_EQ(d.campaign_name + d.advertising_id + d.ad_network + d.site_id + d.referrer, "springad-1netsr");
  EXPECT_EQ(d.deferred_deeplink_url, "dinoherd://level/3");
  EXPECT_TRUE(d.clicked_campaign_link) << "compared lower-cased";
  EXPECT_FALSE(d.is_first_session) << "only \"true\" is true";

  // A later answer without some keys leaves those members as they are.
  b.DeferredDeeplinkCallback({{"campaign_name", "autumn"}});
  // The callback was called directly with one key, so only the name changes; clicked_campaign_link
  // also stays true rather than falling back to false.
  EXPECT_EQ(b.campaignData.campaign_name, "autumn");
  EXPECT_EQ(b.campaignData.campaign_id, "c-42");
  EXPECT_TRUE(b.campaignData.clicked_campaign_link);
}

TEST(CampaignAttributionManager, TheAnswerFileIsReadAndABadOneMeansNoCampaign) {
  struct Case {
    const char* file;  // null: none
    const char* campaignId;
    const char* report;
  };
  // The rows run from no file to a broken one. A member of the wrong type is reported by its path
  // and the others are kept; text cut off in the middle gives no campaign at all. In each row
  // is_init still becomes true, so code waiting for the answer can go on. A null report means that
  // the log is not checked.
  const Case cases[] = {
      {nullptr, "", nullptr},
      {R"({"campaign_id": "from-file", "is_first_session": true})", "from-file", nullptr},
      {R"({"campaign_id": "kept", "site_id": 12})", "kept", "/site_id: expected a string"},
      {"{\"campaign_id\": ", "", "expected a JSON object of strings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "(none)");
    engine::LogCapture log;
    Launch l;
    if (c.file) l.data.Write("Outside/CampaignDeferredLink.json", c.file);
    l.qv->mmpManager()->Init();
    l.Frames(1);
    const CampaignData& d = l.qv->mmpManager()->campaignAttributionManager->campaignData;
    EXPECT_TRUE(d.is_init);
    EXPECT_EQ(d.campaign_id, c.campaignId);
    if (c.report) {
      EXPECT_TRUE(log.Contains(c.report));
    }
  }
}

TEST(CampaignAttributionManager, AFailedStartIsRetriedWhenTheGameResumes) {
  engine::LogCapture log;
  Launch l;
  l.campaign().SetFailing(true);
  l.qv->mmpManager()->Init();
  CampaignAttributionManager& b = *l.qv->mmpManager()->campaignAttributionManager;
  EXPECT_FALSE(b.IsStarted());
  EXPECT_TRUE(log.Contains("service not started: the service is unavailable"));
  l.campaign().SetFailing(false);
  // The retry happens in the resume, so the service has to work again before that.
  l.world.SetApplicationPaused(true);
  l.world.SetApplicationPaused(false);
  EXPECT_TRUE(b.IsStarted());
  l.world.SetApplicationPaused(false);
  // The failed try is not counted and the extra resume adds none, which leaves the one successful
  // connect.
  EXPECT_EQ(l.campaign().Received().connects, 1) << "a started instance is not started again";
  l.qv->mmpManager()->SendEvent("2_rewardeds_watched");
  EXPECT_EQ(l.campaign().Received().events, (std::vector<std::string>{"2_rewardeds_watched"}));
}

TEST(CampaignAttributionManager, ASwitchedOffAdapterStaysOffThroughResumes) {
  LaunchOptions o;
  o.config["MmpCampaignAttribution"] = false;
  Launch l(o);
  l.qv->mmpManager()->Init();
  l.world.SetApplicationPaused(true);
  l.world.SetApplicationPaused(false);
  // The retry on resume must not bring up an adapter that the config has switched off: not even an
  // instance is created.
  EXPECT_EQ(l.campaign().Received().instancesCreated, 0);
}

TEST(CampaignAttributionManager, AMissingOrMalformedApiKeyIsReportedWithoutItsValue) {
  for (const char* key : {"", "not-a-valid-key"}) {
    SCOPED_TRACE(key);
    engine::LogCapture log;
    LaunchOptions o;
    o.config["API_KEY"] = key;
    Launch l(o);
    l.qv->mmpManager()->Init();
    EXPECT_FALSE(l.qv->mmpManager()->campaignAttributionManager->IsStarted());
    EXPECT_TRUE(log.Contains("CampaignAttributionManager : service not started"));
    // An empty string is found in any text, so the check is left out for the empty key.
    if (*key) {
      EXPECT_FALSE(log.Contains(key));
    }
  }
}

TEST(CampaignAttributionManager, ConsentAndRevenueReachTheServiceOnceStarted) {
  Launch l;
  CampaignAttributionManager& b = *l.qv->mmpManager()->campaignAttributionManager;
  l.qv->mmpManager()->SetConsent(false);  // not started: dropped
  l.qv->mmpManager()->Init();
  l.qv->mmpManager()->SetConsent(false);
  l.qv->mmpManager()->SetConsent(true);
  // Two entries, not three: the call before Init was not stored for later.
  EXPECT_EQ(l.campaign().Received().consent, (std::vector<bool>{false, true}));
  b.OnAdRevenuePaid({"mediation", 0.002, "USD", "net", "unit", "place"});
  ASSERT_EQ(l.campaign().Received().revenues.size(), 1u);
  EXPECT_DOUBLE_EQ(l.campaign().Received().revenues[0].revenue, 0.002);
}

TEST(CampaignAttributionManager, AdCountBuckets) {
  struct Case {
    int count, inters, rewards;
  };
  // In these rows the interstitial value goes up by 1 at 1, 5, 10, 15, 20, 25 and 50. The rewarded
  // value goes up by 8 at 1, 2, 3, 5, 10, 15 and 20 and then stays at 56. So a count of 14 gives 3
  // and 40. As the first value stays below 8, a sum of the two can be split again.
  const Case cases[] = {{0, 0, 0},  {1, 1, 8},   {2, 1, 16},  {3, 1, 24},  {4, 1, 24},  {5, 2, 32},
                        {9, 2, 32}, {10, 3, 40}, {14, 3, 40}, {15, 4, 48}, {19, 4, 48}, {20, 5, 56},
                        {24, 5, 56}, {25, 6, 56}, {49, 6, 56}, {50, 7, 56}};
  // No Init is needed: the values are worked out from the stored counts at each call.
  Launch l;
  const CampaignAttributionManager& b = *l.qv->mmpManager()->campaignAttributionManager;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    l.prefs().SetInt("INTERSTITIALS_NB1", c.count);
    l.prefs().SetInt("REWARDEDS_NB1", c.count);
    EXPECT_EQ(b.GetInters(), c.inters);
    EXPECT_EQ(b.GetRewards(), c.rewards);
  }
  // Ten rewarded ads and three interstitials.
  l.prefs().SetInt("INTERSTITIALS_NB1", 3);
  // 10 is the fifth step for rewarded ads, 5 * 8 = 40, while 3 interstitials are still on the
  // first.
  l.prefs().SetInt("REWARDEDS_NB1", 10);
  EXPECT_EQ(b.GetRewards(), 40);
  EXPECT_EQ(b.GetInters(), 1);
}
