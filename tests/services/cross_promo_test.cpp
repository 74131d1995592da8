// The cross-promotion box (Ads, UtilsAds) against a local services server.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "engine/outside/browser.h"
#include "engine/outside/video_player.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "services/ads.h"
#include "server_fixture.h"

using namespace services_test;
using nlohmann::json;

namespace {

// The same constant picks the reply in Serve and filters the recorded requests in the assertions,
// so the two sides cannot drift apart.
constexpr const char* kRequestPath = "/v6/ads/request";
constexpr const char* kVideoPath = "/videos/promo.mp4";

// The key holds '&', '=', a space, 'é' and '#', which would split or cut a query string if sent on
// unescaped; the display report is later checked to bring it back whole. The three ids differ (7,
// 9, 42), so a swapped field shows up. The video address is built on this server's origin, so its
// download is recorded and counted here too.
json Promotion(const LocalHttpServer& server, const std::string& link = "https://store.example/dino?id=1&x=2") {
  return {{"data",
           {{"game_key", "k&x=1 é#"},
            {"game_id", 7},
            {"video_id", 9},
            {"device_id", 42},
            {"link", link},
            {"video", server.Origin() + kVideoPath},
            {"name", "Dino Rally"}}}};
}

// Answers the promotion requests with `promotion`, the video with a few bytes
// and everything else with "{}".
void Serve(LocalHttpServer& server, const std::string& promotion) {
  // The text is captured by value because the responder goes on answering after this function has
  // returned.
  server.SetResponder([promotion](const RecordedRequest& r) {
    if (r.path == kRequestPath) return HttpReply{.body = promotion};
    if (r.path == kVideoPath) return HttpReply{.body = "FAKE-MP4-BYTES", .contentType = "video/mp4"};
    return HttpReply{};
  });
}

Ads* Box() { return BaseManager::crossPromo(); }

// Keeps the order in which the query holds its parameters and drops the values, so comparing two
// results checks order as well as presence.
std::vector<std::string> Names(const RecordedRequest& r) {
  std::vector<std::string> names;
  for (const auto& [k, v] : r.query) names.push_back(k);
  return names;
}

// Order matters here: the list is compared element by element, and reports about a promotion are
// expected to append their own fields after these six.
const std::vector<std::string> kCommon = {"game_key", "game_version", "game_ab_testing", "device_platform",
                                          "device_key", "device_advertising_id"};

}  // namespace

TEST(CrossPromo, WithoutAGameKeyNothingIsRequested) {
  LocalHttpServer server;
  // A good promotion is ready on the server, so a count of zero means that nothing was asked, not
  // that an answer was refused.
  Serve(server, Promotion(server).dump());
  LaunchOptions o = ServerOptions(server);
  o.config["gameQvId"] = "";
  Launch l(o);
  // 30 steps of 0.25 s make 7.5 s of game time, beyond the five-second retry delay; the Pump that
  // follows gives a request already under way the chance to be counted.
  for (int i = 0; i < 30; ++i) l.world.Step(0.25f);  // well past a retry delay
  Pump(l, 0.2);
  EXPECT_EQ(server.RequestCount(), 0u);
  ASSERT_TRUE(Box());
  EXPECT_FALSE(Box()->ad());
  EXPECT_FALSE(Box()->IsShown());
}

TEST(CrossPromo, AFailedRequestIsRetriedFiveSecondsOfGameTimeLater) {
  LocalHttpServer server;
  server.SetReply({.status = 500});
  Launch l(ServerOptions(server));
  // needRequesting() turning true marks the moment the failure has been handled, and the steps
  // below count the delay from there.
  ASSERT_TRUE(StepUntil(l, [] { return Box()->needRequesting(); })) << "the failure arrives";
  EXPECT_EQ(RequestsTo(server, kRequestPath).size(), 1u);
  for (int i = 0; i < 19; ++i) l.world.Step(0.25f);  // 4.75 s
  Pump(l, 0.2);
  EXPECT_EQ(server.RequestCount(), 1u) << "not before the delay";
  // Two more steps bring the total from 4.75 s to 5.25 s, just past the five-second delay.
  l.world.Step(0.25f);
  l.world.Step(0.25f);
  EXPECT_TRUE(StepUntil(l, [&] { return server.RequestCount() == 2; }));
  EXPECT_EQ(RequestsTo(server, kRequestPath).size(), 2u);
}

TEST(CrossPromo, TheLinkLabelNamesOnlyTheHostOfAWebAddress) {
  // The host keeps its port and letter case as written and ends at the path or the fragment. A
  // javascript: link, like no link at all, gives an empty label.
  const std::pair<const char*, const char*> cases[] = {{"https://store.example/dino?id=1", "store.example"},
                                                       {"http://Play.Example:8080", "Play.Example:8080"},
                                                       {"https://a.example#top", "a.example"},
                                                       {"javascript:alert(1)", ""},
                                                       {"", ""}};
  for (const auto& [link, host] : cases) EXPECT_EQ(Ads::LinkHost(link), host) << link;
}

// Follows one promotion from request to replacement. The running totals depend on this order: the
// promotion request and the video make 2, the display report 3, and the request sent after hiding
// 4.
TEST(CrossPromo, APromotionIsPreparedShownWhenReadyAndItsDisplayReported) {
  LocalHttpServer server;
  Serve(server, Promotion(server).dump());
  Launch l(ServerOptions(server));
  ASSERT_TRUE(StepUntil(l, [] { return Box()->ad().has_value(); }));
  Ads* box = Box();
  EXPECT_EQ(box->ad()->game_key, "k&x=1 é#");
  EXPECT_EQ(box->ad()->device_id, 42);
  EXPECT_EQ(box->nameGame->text, "Dino Rally");
  EXPECT_EQ(box->linkLabel->text, "store.example") << "where a tap leads";
  EXPECT_EQ(Names(RequestsTo(server, kRequestPath)[0]), kCommon) << "no promotion fields before the first answer";

  // Nothing may step the game between the answer and this check: the video takes a further round
  // trip, and the part below needs Show() to be called before it ends.
  ASSERT_FALSE(box->videoPlayer->IsPrepared()) << "the video is still on its way";
  // Show() before the video is ready leaves the box hidden but is remembered: the box appears
  // later without a second call.
  box->Show();
  EXPECT_FALSE(box->IsShown());
  // The expectation sits inside the polled condition, so it is checked at each poll on the way and
  // would catch a box shown too early, not just a wrong final state.
  ASSERT_TRUE(StepUntil(l, [&] {
    EXPECT_TRUE(!box->IsShown() || box->videoPlayer->IsPrepared()) << "shown only once prepared";
    return box->IsShown();
  }));
  EXPECT_TRUE(box->videoPlayer->IsPlaying());
  // 14 bytes; going through std::string leaves out the terminating null that sizeof on the literal
  // would count.
  EXPECT_EQ(box->videoPlayer->PreparedBytes(), std::string("FAKE-MP4-BYTES").size());
  EXPECT_EQ(RequestsTo(server, kVideoPath).size(), 1u);
  // One frame is run before the view is expected to carry the player's texture.
  l.Frames(1);
  EXPECT_EQ(box->view->sprite, box->videoPlayer->Texture());

  ASSERT_TRUE(StepUntil(l, [&] { return server.RequestCount() == 3; }));
  const auto displays = RequestsTo(server, "/v6/ads/display");
  ASSERT_EQ(displays.size(), 1u);
  std::vector<std::string> names = kCommon;
  for (const char* n : {"ads_game_key", "ads_game_id", "ads_device_id", "ads_video_id"}) names.push_back(n);
  EXPECT_EQ(Names(displays[0]), names);
  // Had the '&' gone out unescaped, this field would have ended at "k" and a separate parameter x
  // would have appeared in the names compared above.
  EXPECT_EQ(displays[0].Query("ads_game_key"), "k&x=1 é#") << "a value from the server changes nothing else";
  EXPECT_EQ(displays[0].Query("ads_game_id"), "7");
  EXPECT_EQ(displays[0].Query("ads_device_id"), "42");
  EXPECT_EQ(displays[0].Query("ads_video_id"), "9");

  box->Hide();
  EXPECT_FALSE(box->IsShown());
  ASSERT_TRUE(StepUntil(l, [&] { return server.RequestCount() == 4; }));
  const auto requests = RequestsTo(server, kRequestPath);
  ASSERT_EQ(requests.size(), 2u) << "hiding a played promotion fetches the next";
  // Unlike the first request, this one tells the server which promotion was just played, with the
  // same ten names as the display report.
  EXPECT_EQ(Names(requests[1]), names);
}

TEST(CrossPromo, ATapReportsTheClickAndOpensOnlyWebLinks) {
  struct Case {
    std::string link;
    bool opened;
  };
  // Scheme and form both count: http and https pass, other schemes do not, and an https address
  // with a space in it is refused as well.
  const Case cases[] = {{"https://store.example/dino?id=1&x=2", true},
                        {"http://store.example/dino", true},
                        {"file:///etc/passwd", false},
                        {"javascript:alert(1)", false},
                        {"intent://dino#Intent;scheme=x;end", false},
                        {"https://store.example/a b", false},
                        {"", false}};
  // A new server and launch per case keep requests and opened links of one case out of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    LocalHttpServer server;
    Serve(server, Promotion(server, c.link).dump());
    Launch l(ServerOptions(server));
    auto browser = std::make_shared<engine::RecordingBrowser>();
    l.outside().SetBrowser(browser);
    ASSERT_TRUE(StepUntil(l, [] { return Box()->ad().has_value(); }));
    // The button must take the tap for refused links too; what differs between the cases is only
    // whether the browser is called.
    ASSERT_TRUE(Box()->button->Click());
    // An accepted link must reach the browser unchanged, with its '?' and '&'.
    EXPECT_EQ(browser->Opened(), c.opened ? std::vector<std::string>{c.link} : std::vector<std::string>{});
    ASSERT_TRUE(StepUntil(l, [&] { return !RequestsTo(server, "/v6/ads/click").empty(); }))
        << "the click is reported whatever the link";
    EXPECT_EQ(RequestsTo(server, "/v6/ads/click")[0].Query("ads_game_id"), "7");
  }
}

TEST(CrossPromo, AMalformedAnswerIsAFailedRequest) {
  // This is the inner object alone; the last case wraps it in "data" to make the one accepted
  // answer.
  const char* valid = R"({"game_key":"k","game_id":1,"video_id":2,"device_id":3,"link":"https://a.example","video":"https://a.example/v.mp4","name":"N"})";
  struct Case {
    std::string answer;
    bool accepted;
  };
  // The refused answers cover text that is no JSON, a wrong top level, a "data" that is absent or
  // no object, an id given as a string, a missing name and a numeric key. 1e20 is a valid JSON
  // number but exceeds the largest 64-bit integer, about 1.8e19.
  const Case cases[] = {
      {"not json", false},
      {"[1,2]", false},
      {"{}", false},
      {R"({"data":null})", false},
      {R"({"data":"x"})", false},
      {R"({"data":{"game_key":"k","game_id":"1","video_id":2,"device_id":3,"link":"l","video":"v","name":"N"}})", false},
      {R"({"data":{"game_key":"k","game_id":1,"video_id":2,"device_id":3,"link":"l","video":"v"}})", false},
      {R"({"data":{"game_key":"k","game_id":1e20,"video_id":2,"device_id":3,"link":"l","video":"v","name":"N"}})", false},
      {R"({"data":{"game_key":7,"game_id":1,"video_id":2,"device_id":3,"link":"l","video":"v","name":"N"}})", false},
      {std::string(R"({"data":)") + valid + "}", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    LocalHttpServer server;
    server.SetReply({.body = c.answer});
    engine::LogCapture log;
    Launch l(ServerOptions(server));
    // Either outcome ends the wait: a refusal sets needRequesting(), an accepted answer fills
    // ad(). Waiting for ad() alone would run the refused cases into the time limit.
    ASSERT_TRUE(StepUntil(l, [] { return Box()->needRequesting() || Box()->ad(); }));
    EXPECT_EQ(Box()->ad().has_value(), c.accepted);
    EXPECT_EQ(log.Contains("[Morvane] UtilsAds : malformed promotion from "), !c.accepted);
    // device_key is among the query parameters of the request, so a log line quoting the full
    // request address would be caught here.
    for (const auto& line : log.Lines())
      EXPECT_EQ(line.text.find("device_key"), std::string::npos) << "no player identifier in the log: " << line.text;
  }
}

TEST(CrossPromo, TheSameMalformedAnswerIsSaidOnceAndCounted) {
  LocalHttpServer server;
  // Shared between the responder and the test body; being atomic, it can be counted and read from
  // different threads.
  std::atomic<int> asked{0};
  const std::string good = Promotion(server).dump();
  // Three times the same bad answer, then another bad one, then a promotion.
  server.SetResponder([&asked, good](const RecordedRequest& r) {
    if (r.path != kRequestPath) return HttpReply{};
    // n is the number of this request, starting at 1: requests 1 to 3 get "not json", 4 gets "{}"
    // and 5 gets the promotion.
    const int n = ++asked;
    return HttpReply{.body = n <= 3 ? "not json" : n == 4 ? "{}" : good};
  });
  engine::LogCapture log;
  Launch l(ServerOptions(server));
  // Four failures with a five-second delay after each put 20 s of game time before the good
  // answer, which this wait has to cover.
  ASSERT_TRUE(StepUntil(l, [] { return Box()->ad().has_value(); }, 30.0));
  EXPECT_EQ(asked.load(), 5);
  // The word "from" keeps the line that counts repeats, which reads "promotion came", out of this
  // total.
  EXPECT_EQ(log.Count("malformed promotion from "), 2) << "once per distinct problem, not per retry";
  EXPECT_EQ(log.Count("the answer is not JSON"), 1);
  EXPECT_EQ(log.Count("/data: expected an object"), 1);
  // Of three equal answers the first is reported in full and the other two are only counted, hence
  // 2.
  EXPECT_EQ(log.Count("the same malformed promotion came 2 more times"), 1);
  EXPECT_EQ(log.Count("the same malformed promotion came"), 1) << "the single bad '{}' has no repeats to count";
}
