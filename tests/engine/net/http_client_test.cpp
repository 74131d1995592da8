#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "engine/net/http_client.h"
#include "engine/scene/world.h"
#include "support/local_http_server.h"

using engine::HttpRequest;
using engine::HttpState;
using testing_support::HttpReply;
using testing_support::LocalHttpServer;

namespace {

using Clock = std::chrono::steady_clock;

// Steps the world with real time passing, until `done` or `seconds` of wall time.
template <class F>
bool StepUntil(engine::World& world, F done, double seconds = 5.0) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    world.Step(1.0f / 60.0f);
  }
  return true;
}

struct Http {
  engine::World world;
  LocalHttpServer server;
  engine::HttpSystem& http = world.GetSystem<engine::HttpSystem>();

  std::string Url(const std::string& pathAndQuery) const { return server.Origin() + pathAndQuery; }
  void Finish(const std::shared_ptr<const HttpRequest>& r) {
    ASSERT_TRUE(StepUntil(world, [&] { return r->IsDone(); })) << "no answer from " << r->Url();
  }
};

}  // namespace

TEST(HttpClient, PostCarriesBodyAndHeadersAndTheAnswerArrivesOnALaterFrame) {
  Http h;
  h.server.SetReply({.status = 201, .body = R"({"ok":true})"});
  const std::string body = R"({"name":"Dino – 恐竜","n":1})";
  auto r = h.http.Post(h.Url("/v6/analytics/session"), body, {{"Content-Type", "application/json"}, {"X-Test", "1"}});
  EXPECT_FALSE(r->IsDone()) << "nothing is finished inside the call";
  h.Finish(r);
  EXPECT_EQ(r->State(), HttpState::Done);
  EXPECT_EQ(r->StatusCode(), 201);
  EXPECT_EQ(r->Text(), R"({"ok":true})");
  EXPECT_EQ(r->Error(), "");
  ASSERT_EQ(h.server.RequestCount(), 1u);
  const auto got = h.server.Requests()[0];
  EXPECT_EQ(got.method, "POST");
  EXPECT_EQ(got.path, "/v6/analytics/session");
  EXPECT_EQ(got.body, body) << "the UTF-8 body arrives byte for byte";
  EXPECT_EQ(got.Header("content-type"), "application/json");
  EXPECT_EQ(got.Header("x-test"), "1");
  EXPECT_EQ(got.Header("expect"), "") << "no 100-continue round trip";
}

TEST(HttpClient, GetSendsItsQueryAndTheStatusDecidesTheState) {
  struct Case {
    int status;
    HttpState state;
  };
  const Case cases[] = {{200, HttpState::Done},      {204, HttpState::Done},     {400, HttpState::HttpError},
                        {404, HttpState::HttpError}, {500, HttpState::HttpError}, {503, HttpState::HttpError}};
  Http h;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    h.server.SetReply({.status = c.status, .body = c.status == 204 ? "" : "answer " + std::to_string(c.status)});
    auto r = h.http.Get(h.Url("/v6/ads/request?&a=1&b=x%26y"));
    h.Finish(r);
    EXPECT_EQ(r->State(), c.state);
    EXPECT_EQ(r->StatusCode(), c.status);
    if (c.status != 204) {
      EXPECT_EQ(r->Text(), "answer " + std::to_string(c.status)) << "an error's body is kept";
    }
    EXPECT_EQ(r->Error(), c.state == HttpState::Done ? "" : "HTTP " + std::to_string(c.status));
  }
  const auto got = h.server.Requests().back();
  EXPECT_EQ(got.method, "GET");
  EXPECT_EQ(got.Query("b"), "x&y");
}

TEST(HttpClient, ASilentServerNeverStallsAFrameAndTheRequestFailsAfterItsTimeout) {
  Http h;
  h.server.SetReply({.silent = true});
  h.http.Client().SetTotalTimeout(0.4f);
  auto r = h.http.Get(h.Url("/v6/ads/request"));
  const auto start = Clock::now();
  double longestFrame = 0;
  int frames = 0;
  while (!r->IsDone() && Clock::now() - start < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto before = Clock::now();
    h.world.Step(1.0f / 60.0f);
    longestFrame = std::max(longestFrame, std::chrono::duration<double>(Clock::now() - before).count());
    ++frames;
  }
  const double waited = std::chrono::duration<double>(Clock::now() - start).count();
  ASSERT_TRUE(r->IsDone());
  EXPECT_EQ(r->State(), HttpState::NetworkError);
  EXPECT_NE(r->Error(), "");
  EXPECT_GE(waited, 0.35) << "it waited for the timeout";
  EXPECT_LT(waited, 2.0) << "and no longer";
  EXPECT_GT(frames, 20) << "frames kept stepping meanwhile";
  EXPECT_LT(longestFrame, 0.05) << "no frame waited for the network";
}

TEST(HttpClient, OnlyWebAddressesAreFetched) {
  Http h;
  engine::LogCapture log;
  for (const std::string& url : {std::string("file:///etc/passwd"), std::string("ftp://127.0.0.1/x"),
                                std::string("gopher://127.0.0.1/"), std::string(""), std::string("http://"),
                                std::string("javascript:alert(1)"), h.Url("/a b"), h.Url("/x\r\nHost: y")}) {
    SCOPED_TRACE(url);
    auto r = h.http.Get(url);
    EXPECT_EQ(r->State(), HttpState::NetworkError);
    EXPECT_EQ(r->StatusCode(), 0);
  }
  auto injected = h.http.Get(h.Url("/ok"), {{"X-A", "1\r\nX-Injected: 2"}});
  EXPECT_EQ(injected->State(), HttpState::NetworkError) << "a header value cannot add a header";
  h.world.Step(0.1f);
  EXPECT_EQ(h.server.RequestCount(), 0u);
  EXPECT_GE(log.Count("HTTP: refused"), 9);
}

TEST(HttpClient, RedirectsAreFollowedOnlyToWebAddressesAndAPostStaysAPost) {
  Http h;
  h.server.SetResponder([&](const testing_support::RecordedRequest& r) {
    if (r.path == "/to-file") return HttpReply{.status = 302, .body = "", .headers = {{"Location", "file:///etc/passwd"}}};
    if (r.path == "/to-ftp") return HttpReply{.status = 301, .body = "", .headers = {{"Location", "ftp://127.0.0.1/x"}}};
    if (r.path == "/moved") return HttpReply{.status = 307, .body = "", .headers = {{"Location", "/here"}}};
    return HttpReply{.status = 200, .body = r.method + " " + r.body};
  });
  for (const char* path : {"/to-file", "/to-ftp"}) {
    SCOPED_TRACE(path);
    auto r = h.http.Get(h.Url(path));
    h.Finish(r);
    EXPECT_EQ(r->State(), HttpState::NetworkError);
  }
  auto moved = h.http.Post(h.Url("/moved"), "{}");
  h.Finish(moved);
  EXPECT_EQ(moved->State(), HttpState::Done);
  EXPECT_EQ(moved->Text(), "POST {}");
}

TEST(HttpClient, AnAnswerLargerThanTheLimitFails) {
  Http h;
  h.server.SetReply({.body = std::string(5000, 'x')});
  engine::HttpLimits small;
  small.maxAnswerBytes = 1000;
  auto refused = h.http.Get(h.Url("/big"), {}, small);
  auto fits = h.http.Get(h.Url("/big"));
  h.Finish(refused);
  h.Finish(fits);
  EXPECT_EQ(refused->State(), HttpState::NetworkError);
  EXPECT_NE(refused->Error().find("larger than 1000 bytes"), std::string::npos) << refused->Error();
  EXPECT_EQ(fits->State(), HttpState::Done);
  EXPECT_EQ(fits->Text().size(), 5000u);
}

TEST(HttpClient, NobodyListeningIsANetworkError) {
  engine::World world;
  int port;
  {
    LocalHttpServer gone;
    port = gone.Port();
  }
  auto r = world.GetSystem<engine::HttpSystem>().Get("http://127.0.0.1:" + std::to_string(port) + "/x");
  ASSERT_TRUE(StepUntil(world, [&] { return r->IsDone(); }));
  EXPECT_EQ(r->State(), HttpState::NetworkError);
  EXPECT_EQ(r->StatusCode(), 0);
}

TEST(HttpClient, DrainWaitsForAnswersButNotBeyondItsLimit) {
  Http h;
  h.server.SetResponder([](const testing_support::RecordedRequest& r) {
    return r.path == "/slow" ? HttpReply{.delaySeconds = 0.2} : HttpReply{.silent = true};
  });
  auto slow = h.http.Get(h.Url("/slow"));
  EXPECT_TRUE(h.http.Client().Drain(3.0f));
  EXPECT_EQ(slow->State(), HttpState::Done);

  auto dead = h.http.Get(h.Url("/dead"));
  const auto start = Clock::now();
  EXPECT_FALSE(h.http.Client().Drain(0.3f));
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.5);
  EXPECT_FALSE(dead->IsDone());
  EXPECT_EQ(h.http.Client().InFlight(), 1u);
}

TEST(HttpClient, RequestsNobodyHoldsStillRunToTheirEnd) {
  Http h;
  h.http.Get(h.Url("/v6/ads/display"));
  ASSERT_TRUE(StepUntil(h.world, [&] { return h.http.Client().InFlight() == 0; }));
  EXPECT_EQ(h.server.RequestCount(), 1u);
}

TEST(UrlEncode, KeepsOnlyUnreservedCharacters) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {{"abcXYZ019-._~", "abcXYZ019-._~"},
                        {"a b", "a%20b"},
                        {"x&y=z", "x%26y%3Dz"},
                        {"?#/+%", "%3F%23%2F%2B%25"},
                        {"é", "%C3%A9"},
                        {"恐竜", "%E6%81%90%E7%AB%9C"},
                        {std::string("a\0b", 3), "a%00b"},
                        {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(engine::UrlEncode(c.in), c.out) << c.in;
}

TEST(UrlForLog, DropsTheQueryFragmentAndUserPartThatCarryIdentifiers) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://s.example/v6/ads/request?&game_key=k&device_key=abc&device_advertising_id=xyz",
       "https://s.example/v6/ads/request?…"},
      {"http://user:secret@s.example:8080/a#frag", "http://s.example:8080/a?…"},
      {"http://user@s.example/a", "http://s.example/a"},
      {"https://s.example/plain", "https://s.example/plain"},
      {"ftp://x?y", "ftp://x?…"},
      {"", ""},
  };
  for (const auto& [url, shown] : cases) EXPECT_EQ(engine::UrlForLog(url), shown) << url;
}
