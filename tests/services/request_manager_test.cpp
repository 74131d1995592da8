// RequestManager: URLs, delivery of answers on the main loop, failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "engine/outside/device_facts.h"
#include "services/qv_data_manager.h"
#include "server_fixture.h"

using namespace services_test;

namespace {

// A launch without a game key, so the cross-promotion box sends nothing.
LaunchOptions Quiet(const LocalHttpServer& server) {
  LaunchOptions o = ServerOptions(server);
  o.config["gameQvId"] = "";
  return o;
}

}  // namespace

TEST(RequestManager, QueryValuesArePercentEncodedAndThePairsKeepTheirNamesAndOrder) {
  DevelopmentBuild dev(true);  // applies the forced A/B sample
  LocalHttpServer server;
  LaunchOptions o = ServerOptions(server);
  // The values hold characters with a meaning in URLs (&, =, ?, #, +, /, %), spaces and non-ASCII
  // letters, so a value left unencoded would split a pair, end the query or change on decoding.
  const std::string gameKey = "dino&herd=1 é", sample = "x&y=z ü?#", adId = "ad=id&ñ /+%";
  o.config["gameQvId"] = gameKey;
  o.config["ABSamples"] = {sample};
  o.config["ABForcedSample"] = sample;
  o.before = [&](engine::Preferences& p) { p.SetString("ADVERTISING_ID1", adId); };
  Launch l(o);
  // The cross-promotion box asks for a promotion in its creation step.
  ASSERT_TRUE(StepUntil(l, [&] { return server.RequestCount() >= 1; }));
  const RecordedRequest r = server.Requests()[0];
  EXPECT_EQ(r.path, "/v6/ads/request");
  EXPECT_TRUE(r.target.starts_with("/v6/ads/request?&game_key=")) << r.target;
  // Six pairs, each opened by its own &, the first one included; a raw & inside a value would
  // raise the count.
  EXPECT_EQ(std::count(r.target.begin(), r.target.end(), '&'), 6) << "values add no pair: " << r.target;
  EXPECT_EQ(r.target.find_first_of(" #"), std::string::npos) << r.target;
  const std::string deviceKey = l.outside().Device().DeviceUniqueIdentifier();
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"game_key", gameKey},        {"game_version", l.outside().Device().ApplicationVersion()},
      {"game_ab_testing", "1-" + sample}, {"device_platform", "2"},
      {"device_key", deviceKey},    {"device_advertising_id", adId}};
  EXPECT_EQ(r.query, expected);

  // The whole URL, once the platform's advertising id is stored.
  ASSERT_TRUE(StepUntil(l, [&] { return l.qv->dataManager()->GetAdvertisingId() != adId; }));
  // The platform's id replaces the seeded one on a later frame, so the expected URL is built from
  // the stored value and not from adId.
  const std::string platformId = l.qv->dataManager()->GetAdvertisingId();
  // Spaces become %20 rather than +, and é becomes its two UTF-8 bytes, %C3%A9. The last argument
  // is appended as it stands, so callers pass it with its own leading &.
  EXPECT_EQ(TheRequestManager(l)->GetUrl("ads/request", "&more=1"),
            server.Origin() + "/v6/ads/request?&game_key=dino%26herd%3D1%20%C3%A9&game_version=" +
                l.outside().Device().ApplicationVersion() +
                "&game_ab_testing=1-x%26y%3Dz%20%C3%BC%3F%23&device_platform=2&device_key=" + deviceKey +
                "&device_advertising_id=" + platformId + "&more=1");
}

TEST(RequestManager, TheBaseAddressFollowsDevMode) {
  LocalHttpServer server;
  LaunchOptions o = Quiet(server);
  // The configured address stops at /v and the manager adds the version number, which gives /v6/
  // followed by the path.
  o.config["URL_PROD"] = "https://prod.example/v";
  o.config["URL_DEV"] = "http://127.0.0.1:8080/v";
  Launch l(o);
  struct Case {
    bool devMode, prod;
    std::string url;
  };
  // The development address is chosen when DEV_MODE is on and prod is false; prod set to true wins
  // over DEV_MODE.
  const Case cases[] = {{false, false, "https://prod.example/v6/analytics/session"},
                        {false, true, "https://prod.example/v6/analytics/session"},
                        {true, false, "http://127.0.0.1:8080/v6/analytics/session"},
                        {true, true, "https://prod.example/v6/analytics/session"}};
  for (const Case& c : cases) {
    RequestManager::DEV_MODE = c.devMode;
    EXPECT_EQ(RequestManager::GetUrlEmptyStatic("analytics/session", c.prod), c.url) << c.devMode << c.prod;
  }
  // DEV_MODE is static and outlives the launch, so leaving it on would carry over into later tests
  // of this process.
  RequestManager::DEV_MODE = false;
}

TEST(RequestManager, AtMostOneAnswerIsDeliveredPerFrameInSendingOrder) {
  LocalHttpServer server;
  server.SetResponder([](const RecordedRequest& r) { return HttpReply{.body = r.Query("n")}; });
  Launch l(Quiet(server));
  l.Frames(2);
  RequestManager* rm = TheRequestManager(l);
  std::vector<std::string> answers;
  for (const char* n : {"a", "b", "c"})
    rm->SendGet(rm->GetUrl("ads/request", std::string("&n=") + n),
                [&](const std::optional<std::string>& answer) { answers.push_back(answer.value_or("none")); });
  rm->SendGet(rm->GetUrl("ads/display", ""));  // no callback: not tracked
  // The display request is sent too, as the server's count of 4 below shows, but it is not among
  // the pending three.
  EXPECT_EQ(rm->PendingCount(), 3u);
  // Every answer is in before the next frame.
  ASSERT_TRUE(l.world.GetSystem<engine::HttpSystem>().Client().Drain(5.0f));
  EXPECT_EQ(server.RequestCount(), 4u);
  EXPECT_TRUE(answers.empty()) << "answers wait for a frame";
  // Drain() finished the transfers, yet the callbacks run from Step(): after frame 1 there is one
  // answer and after frame 2 two, even though the three were ready together.
  for (size_t frame = 1; frame <= 3; ++frame) {
    l.world.Step(kFrame);
    EXPECT_EQ(answers.size(), frame);
  }
  EXPECT_EQ(answers, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(rm->PendingCount(), 0u);
}

TEST(RequestManager, AServerThatNeverAnswersFailsAfterTheTimeoutWithoutStallingFrames) {
  for (const bool logs : {true, false}) {
    SCOPED_TRACE(logs ? "request logs on" : "request logs off");
    DevelopmentBuild dev(logs);  // outside development builds the log categories are switched off
    LocalHttpServer server;
    server.SetReply({.silent = true});
    LaunchOptions o = Quiet(server);
    o.config["activeLogs"] = {"Requests"};
    engine::LogCapture log;
    Launch l(o);
    l.world.GetSystem<engine::HttpSystem>().Client().SetTotalTimeout(0.5f);
    RequestManager* rm = TheRequestManager(l);
    const std::string url = rm->GetUrl("ads/request", "");
    bool called = false, failed = false;
    rm->SendGet(url, [&](const std::optional<std::string>& answer) {
      called = true;
      failed = !answer;
    });
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    double longest = 0;
    int frames = 0;
    // The 5 second limit ends the loop if the callback never comes, and the ASSERT after it
    // reports that. With a 5 ms sleep per pass, half a second allows about 100 frames at most,
    // well above the 30 asked for.
    while (!called && Clock::now() - start < std::chrono::seconds(5)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // The timer starts after the sleep, so longest measures Step() alone.
      const auto before = Clock::now();
      l.world.Step(kFrame);
      longest = std::max(longest, std::chrono::duration<double>(Clock::now() - before).count());
      ++frames;
    }
    const double waited = std::chrono::duration<double>(Clock::now() - start).count();
    ASSERT_TRUE(called);
    EXPECT_TRUE(failed);
    // The bound sits just under the 0.5 s timeout: a much earlier failure would mean that
    // something other than the timeout ended the request.
    EXPECT_GE(waited, 0.45);
    EXPECT_LT(waited, 3.0);
    EXPECT_GT(frames, 30) << "frames kept stepping";
    EXPECT_LT(longest, 0.05) << "no frame waited for the server";
    EXPECT_EQ(log.Count("[Morvane - Request][GET] " + url), logs ? 1 : 0);
    EXPECT_EQ(log.Count("[Morvane - Request][HttpRequest][ERROR] " + url + " "), logs ? 1 : 0);
    if (!logs) {
      EXPECT_EQ(log.Count("[Morvane - Request]"), 0);
    }
  }
}
