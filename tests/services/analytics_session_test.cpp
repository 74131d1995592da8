// The analytics session document and its delivery to the services server.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/outside/device_facts.h"
#include "engine/outside/guid.h"
#include "services/analytics_manager.h"
#include "services/qv_data_manager.h"
#include "services/session_outbox.h"
#include "ads_fixture.h"
#include "server_fixture.h"

using namespace services_test;
using nlohmann::ordered_json;

namespace {

// These lists are in document order. They are compared as whole vectors with the keys that are
// read, so a missing, extra or moved member fails the test.
const std::vector<std::string> kAppMembers = {
    "device_key",          "device_platform",        "device_advertising_id",      "device_model",
    "device_os_version",   "device_memory_size",     "device_processor_count",     "device_processor_frequency",
    "device_processor_type", "game_key",             "game_version",               "game_ab_testing",
    "sdk_version",         "session"};
const std::vector<std::string> kSessionMembers = {
    "key",      "is_first",  "nb_start",        "nb_win",         "nb_lose",       "playtime",
    "time_load", "time_no_ads", "time_ads",     "fps",            "fps_no_ads",    "fps_ads",
    "app_tracking_status", "push_notif_status", "campaign",   "bundleID",      "mmp",
    "mediation", "installerName", "events",     "games",          "ads_interstitial", "ads_rewarded",
    "ads_banner"};
const std::vector<std::string> kCampaignMembers = {
    "is_init", "advertising_id", "ad_network", "campaign_id", "campaign_name", "site_id", "referrer",
    "deferred_deeplink_url", "clicked_campaign_link", "is_first_session"};
const std::vector<std::string> kGameMembers = {"level", "score", "status", "playtime"};

// The manager belongs to the running launch: read what a test needs from it before Quit, after
// which the services are gone.
AnalyticsManager* Analytics(Launch& l) { return l.qv->analyticsManager(); }

}  // namespace

TEST(AnalyticsSession, StartWinStartLoseQuitPostsOneDocumentWithBothGames) {
  LocalHttpServer server;
  Launch l(ServerOptions(server));
  l.Frames(70);  // 10 load frames, then 60 frames of 1/60 s without ads
  l.qv->OnGameStarted(4);
  l.Frames(30);
  l.qv->OnGameFinished(true, 0);
  l.qv->OnGameStarted(5);
  l.Frames(12);
  Analytics(l)->AddCustomEvent(15);
  Analytics(l)->AddCustomEvent(15);
  Analytics(l)->AddCustomEvent(16);
  l.qv->OnGameFinished(false, 0);
  EXPECT_TRUE(Sessions(server).empty()) << "nothing is posted while the session is open";
  // Read now, since the data manager cannot be asked after Quit, and compared below with the
  // posted id.
  const std::string adId = l.qv->dataManager()->GetAdvertisingId();
  l.world.Quit();  // the services are gone after this

  const auto posts = RequestsTo(server, kSessionPath);
  ASSERT_EQ(posts.size(), 1u) << "the quit waits for its post";
  EXPECT_EQ(posts[0].method, "POST");
  EXPECT_EQ(posts[0].Header("content-type"), "application/json");
  EXPECT_TRUE(posts[0].query.empty()) << "the session is posted without a query";
  // With exceptions turned off, malformed text parses to a discarded value, so the next assertion
  // fails and prints the body instead of the test ending in an exception.
  const ordered_json doc = ordered_json::parse(posts[0].body, nullptr, false);
  ASSERT_TRUE(doc.is_object()) << posts[0].body;
  EXPECT_EQ(Keys(doc), kAppMembers);
  engine::DeviceFacts& device = l.outside().Device();
  EXPECT_EQ(doc["device_key"], device.DeviceUniqueIdentifier());
  EXPECT_EQ(doc["device_platform"], 2);
  EXPECT_EQ(doc["device_model"], device.DeviceModel());
  EXPECT_EQ(doc["device_os_version"], device.OperatingSystem());
  EXPECT_EQ(doc["device_memory_size"], device.SystemMemorySize());
  EXPECT_EQ(doc["device_processor_count"], device.ProcessorCount());
  EXPECT_EQ(doc["game_key"], "dinoherd");
  EXPECT_EQ(doc["game_version"], device.ApplicationVersion());
  EXPECT_EQ(doc["sdk_version"], "1.33.2");
  EXPECT_EQ(doc["device_advertising_id"], adId);
  EXPECT_TRUE(engine::IsGuid(adId)) << "the platform's id, stored at start-up";

  const ordered_json& s = doc["session"];
  EXPECT_EQ(Keys(s), kSessionMembers);
  EXPECT_EQ(Keys(s["campaign"]), kCampaignMembers);
  EXPECT_TRUE(engine::IsGuid(s["key"].get<std::string>()));
  EXPECT_EQ(s["is_first"], true);
  // Both games were finished, so none still counts as started. The pause test, whose level is open
  // when the session closes, gets 1.
  EXPECT_EQ(s["nb_start"], 0);
  EXPECT_EQ(s["nb_win"], 1);
  EXPECT_EQ(s["nb_lose"], 1);
  // 70 + 30 + 12 frames were stepped, 112 in all, and the session misses the first: 111 / 60 s is
  // 1850 ms. The tolerance of 1 allows for rounding to whole milliseconds.
  EXPECT_NEAR(s["playtime"].get<int>(), 1850, 1) << "111 frames of game time since the session began, in ms";
  EXPECT_EQ(s["fps"], 60);
  EXPECT_EQ(s["fps_no_ads"], 60);
  EXPECT_EQ(s["fps_ads"], 0);
  // The times are whole seconds: the 102 frames after the load time are 1.7 s and become 2, and
  // the ten load frames, 0.17 s, become 0.
  EXPECT_EQ(s["time_no_ads"], 2);
  EXPECT_EQ(s["time_ads"], 0);
  EXPECT_EQ(s["time_load"], 0);
  EXPECT_EQ(s["mmp"], AnalyticsManager::MMP_TOKEN_ATTRIBUTION);
  EXPECT_EQ(s["mediation"], "LOCALMEDIATION");
  EXPECT_EQ(s["bundleID"], device.ApplicationIdentifier());
  EXPECT_EQ(s["installerName"], device.InstallerName());
  EXPECT_EQ(s["events"], ordered_json({{"custom_event_15", 2}})) << "key 16 is refused";
  ASSERT_EQ(s["games"].size(), 2u);
  EXPECT_EQ(Keys(s["games"][0]), kGameMembers);
  EXPECT_EQ(s["games"][0]["level"], 4);
  EXPECT_EQ(s["games"][0]["status"], "WIN");
  EXPECT_NEAR(s["games"][0]["playtime"].get<int>(), 500, 1);
  EXPECT_EQ(s["games"][1]["level"], 5);
  EXPECT_EQ(s["games"][1]["status"], "LOSE");
  EXPECT_NEAR(s["games"][1]["playtime"].get<int>(), 200, 1);
  EXPECT_TRUE(s["ads_interstitial"].is_array() && s["ads_rewarded"].is_array() && s["ads_banner"].is_array());
}

TEST(AnalyticsSession, PauseClosesTheSessionWithItsOpenLevelAndResumeStartsANewOne) {
  LocalHttpServer server;
  Launch l(ServerOptions(server));
  l.Frames(2);
  l.qv->OnGameStarted(1);
  l.Frames(5);
  l.world.SetApplicationPaused(true);
  // Unlike the quit, a pause is not relied on to wait for its post, so frames are stepped until
  // the server has it.
  ASSERT_TRUE(StepUntil(l, [&] { return Sessions(server).size() == 1; }));
  EXPECT_FALSE(Analytics(l)->HasSession());
  const ordered_json first = Sessions(server)[0]["session"];
  EXPECT_EQ(first["nb_start"], 1);
  ASSERT_EQ(first["games"].size(), 1u);
  EXPECT_EQ(first["games"][0]["status"], "START");
  EXPECT_GT(first["games"][0]["playtime"].get<int>(), 0) << "an open level gets its time so far";
  EXPECT_EQ(first["fps"], 0) << "fewer than ten frames: nothing measured yet";

  l.world.SetApplicationPaused(false);
  // The new session opens inside the resume call, before another frame runs.
  ASSERT_TRUE(Analytics(l)->HasSession());
  l.Frames(3);
  l.world.Quit();
  const auto sessions = Sessions(server);
  ASSERT_EQ(sessions.size(), 2u);
  const ordered_json& second = sessions[1]["session"];
  EXPECT_NE(second["key"], first["key"]) << "a new session has a new key";
  // The level left open belongs to the first document alone: it is neither counted nor listed
  // again.
  EXPECT_EQ(second["nb_start"], 0);
  EXPECT_TRUE(second["games"].empty());
}

TEST(AnalyticsSession, FramesUnderAFullScreenAdAreMeasuredApart) {
  LocalHttpServer server;
  ads_test::AdsOptions o;
  // ServerOptions is not used with an ads launch, so the address is set by hand to make the
  // session post reach the local server.
  o.config["URL_PROD"] = server.Origin() + "/v";
  ads_test::AdsLaunch l(o);
  l.Frames(10);  // the load time
  ASSERT_EQ(l.WatchRewarded(), 1);  // 3 s of real time on screen
  l.Frames(30);
  l.world.SetApplicationPaused(true);
  // Up to 300 rounds with 2 ms of real sleep, which gives the network time to deliver. Steps of 0
  // s let the world handle answers without adding game time. If nothing arrives, the size check
  // below fails instead of the loop running forever.
  for (int i = 0; i < 300 && RequestsTo(server, kSessionPath).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    l.world.Step(0.0f);
  }
  const auto sessions = Sessions(server);
  ASSERT_EQ(sessions.size(), 1u);
  const ordered_json& s = sessions[0]["session"];
  EXPECT_EQ(s["time_ads"], 3);
  EXPECT_EQ(s["fps_ads"], 60);
  EXPECT_EQ(s["fps_no_ads"], 60);
  EXPECT_GE(s["time_no_ads"].get<int>(), 1) << "the frames before and after the ad";
  EXPECT_EQ(s["fps"], 60);
}

TEST(AnalyticsSession, AFailedPostWaitsInTheOutboxAndIsSentOnceAtTheNextStartUp) {
  struct Case {
    const char* name;
    bool listening;  // false: nobody at the address (network error)
    HttpReply reply;
  };
  const Case cases[] = {{"HTTP error", true, {.status = 500}}, {"network error", false, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string prefs = dir.File("prefs.sqlite");
    // Opens the file anew at each call, so it counts what is on disk and not what a launch holds
    // in memory. Called only once the launch using the file is gone.
    auto stored = [&] { return SessionOutbox(*engine::OpenPreferencesFile(prefs)).Entries().size(); };
    std::string lostKey;
    {
      LocalHttpServer failing;
      failing.SetReply(c.reply);
      LaunchOptions o = ServerOptions(failing);
      // Stopped only after ServerOptions has taken the address, which then leads to a port where
      // nobody answers.
      if (!c.listening) failing.Stop();
      o.prefsFile = prefs;
      Launch l(o);
      l.Frames(3);
      l.qv->OnGameStarted(1);
      l.Frames(3);
      // Taken while the session is open; the same key must come back in the log and in the next
      // run's first post.
      lostKey = Analytics(l)->GetSession().key;
      engine::LogCapture log;
      l.world.Quit();
      EXPECT_TRUE(log.Contains("session " + lostKey + " was not accepted"));
    }
    ASSERT_EQ(stored(), 1u);

    LocalHttpServer server;
    LaunchOptions o = ServerOptions(server);
    o.prefsFile = prefs;
    std::string secondKey;
    {
      Launch l(o);
      ASSERT_TRUE(StepUntil(l, [&] { return Sessions(server).size() == 1; }));
      EXPECT_EQ(Sessions(server)[0]["session"]["key"], lostKey) << "the earlier run's session is sent at start-up";
      EXPECT_EQ(Sessions(server)[0]["session"]["nb_start"], 1);
      // Arrival at the server and removal from the outbox are two steps, as the answer has to come
      // back first, so both are waited for before the quit.
      ASSERT_TRUE(StepUntil(l, [&] { return Analytics(l)->Outbox()->Entries().empty(); }));
      secondKey = Analytics(l)->GetSession().key;
      l.world.Quit();
    }
    ASSERT_EQ(Sessions(server).size(), 2u);
    EXPECT_EQ(Sessions(server)[1]["session"]["key"], secondKey);
    EXPECT_EQ(stored(), 0u);

    Launch third(o);
    // The condition is never true, so this steps for its full time and gives a wrongly repeated
    // post the chance to arrive.
    StepUntil(third, [] { return false; }, 0.3);
    EXPECT_EQ(Sessions(server).size(), 2u) << "a second restart sends nothing more";
  }
}

// A refusal (4xx) is about one document: it is counted and the others go on;
// an outage (5xx) stops the round. A document refused MAX_REFUSALS times is given up.
TEST(AnalyticsSession, OutboxLeftoversAreSentOldestFirstAndARefusedOneDoesNotBlockTheOthers) {
  struct Case {
    int status;               // the server's answer to k2
    std::vector<std::string> sent;
    std::vector<std::string> left;
  };
  // Both cases start with k1, k2 and k3 stored and only k2 turned down. With 400 the round goes
  // on, so k3 is delivered and k2 alone stays. With 503 it ends at k2, so k3 is never tried and
  // both stay in their old order.
  const Case cases[] = {
      {400, {"k1", "k2", "k3"}, {"k2"}},
      {503, {"k1", "k2"}, {"k2", "k3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    TempDir dir;
    const std::string prefs = dir.File("prefs.sqlite");
    {
      // Filled and closed in a block of its own, so that the launch finds the documents on disk at
      // start-up.
      auto p = engine::OpenPreferencesFile(prefs);
      SessionOutbox box(*p);
      for (const char* key : {"k1", "k2", "k3"}) box.Add(key, ordered_json({{"session", {{"key", key}}}}).dump());
    }
    LocalHttpServer server;
    server.SetResponder([&](const RecordedRequest& r) {
      return r.body.find("\"k2\"") != std::string::npos ? HttpReply{.status = c.status} : HttpReply{};
    });
    LaunchOptions o = ServerOptions(server);
    o.prefsFile = prefs;
    Launch l(o);
    ASSERT_TRUE(StepUntil(l, [&] { return Sessions(server).size() == c.sent.size(); }));
    // The wait above ends as soon as the expected number has arrived. These frames let the last
    // answer reach the outbox and would show a post too many.
    l.Frames(30);
    std::vector<std::string> sent, left;
    for (const auto& s : Sessions(server)) sent.push_back(s["session"]["key"]);
    for (const auto& e : Analytics(l)->Outbox()->Entries()) left.push_back(e.key);
    EXPECT_EQ(sent, c.sent) << "one at a time, oldest first";
    EXPECT_EQ(left, c.left);
  }
}

TEST(SessionOutbox, ADocumentRefusedTooOftenIsGivenUpWithALogLine) {
  auto p = engine::OpenPreferencesInMemory();
  SessionOutbox box(*p);
  box.Add("bad", "{}");
  box.Add("good", "{}");
  engine::LogCapture log;
  // Runs one time fewer than the limit: with a limit of 5, four refusals return false and keep the
  // document, and the fifth, below, returns true and removes it.
  for (int i = 1; i < SessionOutbox::MAX_REFUSALS; ++i) EXPECT_FALSE(box.Refused("bad"));
  EXPECT_EQ(box.Entries().front().refusals, SessionOutbox::MAX_REFUSALS - 1);
  EXPECT_TRUE(box.Refused("bad"));
  EXPECT_FALSE(box.Contains("bad"));
  EXPECT_TRUE(box.Contains("good"));
  EXPECT_EQ(log.Count("session bad was refused by the services server 5 times; given up"), 1);
}

TEST(SessionOutbox, KeepsAtMostItsCapacityAndSurvivesAReload) {
  TempDir dir;
  const std::string prefs = dir.File("prefs.sqlite");
  engine::LogCapture log;
  {
    auto p = engine::OpenPreferencesFile(prefs);
    SessionOutbox box(*p);
    EXPECT_TRUE(box.Persistent());
    // One more than fits: with a capacity of 100 this adds k0 to k100, and the last one pushes out
    // k0.
    for (size_t i = 0; i <= SessionOutbox::CAPACITY; ++i) box.Add("k" + std::to_string(i), "{\"n\":" + std::to_string(i) + "}");
    EXPECT_EQ(box.Entries().size(), SessionOutbox::CAPACITY);
    EXPECT_EQ(box.Entries().front().key, "k1") << "the oldest was dropped";
    EXPECT_EQ(log.Count("dropped the oldest, session k0"), 1);
    // The box is full here, so treating k50 as new would push out k1; the reload below still finds
    // k1 in front.
    box.Add("k50", "{\"n\":\"again\"}");
    EXPECT_EQ(box.Entries().size(), SessionOutbox::CAPACITY) << "the same key is replaced, not added";
    EXPECT_TRUE(box.Remove("k7"));
    EXPECT_FALSE(box.Remove("k7"));
  }
  auto p = engine::OpenPreferencesFile(prefs);
  SessionOutbox reloaded(*p);
  // 100 less the removed k7; the entries are still in the order they were added.
  ASSERT_EQ(reloaded.Entries().size(), SessionOutbox::CAPACITY - 1);
  EXPECT_EQ(reloaded.Entries().front().document, "{\"n\":1}");
  EXPECT_FALSE(reloaded.Contains("k7"));
  EXPECT_TRUE(reloaded.Contains("k100"));
  EXPECT_FALSE(SessionOutbox(*engine::OpenPreferencesInMemory()).Persistent());
}

TEST(SessionOutbox, AnOutboxFileOfAnEarlierVersionIsReadInOnceThenRemoved) {
  TempDir dir;
  const std::string prefs = dir.File("prefs.sqlite");
  const std::string legacy = SessionOutbox::LegacyPathFor(prefs);
  EXPECT_EQ(legacy, dir.File("prefs.outbox.json"));
  engine::LogCapture log;
  // A file that cannot be parsed is kept under a new name, and the outbox starts empty.
  dir.Write("prefs.outbox.json", "{not json");
  {
    auto p = engine::OpenPreferencesFile(prefs);
    EXPECT_TRUE(SessionOutbox(*p).Entries().empty());
  }
  EXPECT_TRUE(std::filesystem::exists(legacy + ".corrupt"));
  EXPECT_TRUE(log.Contains("kept it as '" + legacy + ".corrupt'"));

  // Items 1 and 2 of the array are malformed and reported by index, while a and b around them are
  // accepted. With the 100 added by the loop that makes 102 good ones, so the two oldest, a and b,
  // are dropped.
  std::string many = R"([{"key":"a","document":"{}"},{"key":3},"x",{"key":"b","document":"[]"})";
  for (size_t i = 0; i < SessionOutbox::CAPACITY; ++i) many += R"(,{"key":"n)" + std::to_string(i) + R"(","document":"{}"})";
  dir.Write("prefs.outbox.json", many + "]");
  {
    auto p = engine::OpenPreferencesFile(prefs);
    SessionOutbox box(*p);
    const auto entries = box.Entries();
    ASSERT_EQ(entries.size(), SessionOutbox::CAPACITY);
    EXPECT_EQ(entries.front().key, "n0") << "a and b were the oldest past the bound";
    EXPECT_TRUE(log.Contains(legacy + ": /1: expected"));
    EXPECT_TRUE(log.Contains(legacy + ": /2: expected"));
    EXPECT_TRUE(log.Contains(legacy + ": more than 100 documents; dropped the oldest, session a"))
        << "a trimmed outbox says so";
  }
  EXPECT_FALSE(std::filesystem::exists(legacy)) << "read in once";
  // The old file is gone by now, so these entries can only come from the preferences.
  auto p = engine::OpenPreferencesFile(prefs);
  EXPECT_EQ(SessionOutbox(*p).Entries().size(), SessionOutbox::CAPACITY);
}

TEST(AnalyticsSession, WithoutAServerAddressNothingIsSentOrKeptAndOneLineSaysSo) {
  TempDir dir;
  LocalHttpServer server;
  LaunchOptions o;  // URL_PROD empty, as on a fresh install
  o.config["gameQvId"] = "dinoherd";
  // Points at a live server, so a request sent there by mistake would be counted.
  o.config["URL_DEV"] = server.Origin() + "/v";  // present, but DEV_MODE is off
  o.prefsFile = dir.File("prefs.sqlite");
  engine::LogCapture log;
  Launch l(o);
  l.Frames(3);
  bool called = false, failed = false;
  TheRequestManager(l)->SendGet(TheRequestManager(l)->GetUrl("ads/request", ""),
                                [&](const std::optional<std::string>& answer) {
                                  called = true;
                                  failed = !answer;
                                });
  l.qv->OnGameStarted(1);
  l.Frames(3);
  // Pausing closes one session and the resume opens another, which the quit closes. With the
  // request above that makes three occasions to send, yet the log line must appear once.
  l.world.SetApplicationPaused(true);
  l.world.SetApplicationPaused(false);
  l.Frames(3);
  EXPECT_TRUE(called && failed) << "a callback still runs, with none";
  l.world.Quit();
  EXPECT_EQ(log.Count("no services server address configured"), 1);
  EXPECT_EQ(l.world.GetSystem<engine::HttpSystem>().Client().InFlight(), 0u) << "nothing was ever sent";
  EXPECT_EQ(server.RequestCount(), 0u);
  EXPECT_TRUE(SessionOutbox(*engine::OpenPreferencesFile(o.prefsFile)).Entries().empty()) << "nothing kept";
}
