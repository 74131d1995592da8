// The services server at its worst: whatever it does, the frame never waits on
// it and no session is lost; what it did not accept arrives at the next start-up.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/prefs/preferences.h"
#include "services/analytics_manager.h"
#include "services/session_outbox.h"
#include "server_fixture.h"

using namespace services_test;

namespace {

// Not HTTP at all, with a NUL first (so its length comes from the array).
constexpr char kGarbage[] = "\x00\x7f not HTTP at all \xff\r\n\r\n";

struct Misbehaviour {
  const char* what;
  HttpReply reply;
  bool stopped = false;  // nobody listens: the connection is refused
};

}  // namespace

TEST(MisbehavingServer, NoFrameWaitsAndEverySessionArrivesInTheEnd) {
  const Misbehaviour cases[] = {
      {"never answers", {.silent = true}},
      {"500", {.status = 500}},
      {"garbage", {.raw = std::string(kGarbage, sizeof kGarbage - 1)}},
      {"huge body", {.body = std::string(3u << 20, 'x')}},
      {"cut mid-answer", {.body = std::string(4000, 'y'), .cutAfter = 300}},
      {"refused", {}, true},
      {"slow", {.delaySeconds = 1.0}},
  };
  for (const Misbehaviour& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string key;
    {
      LocalHttpServer bad(30.0);
      bad.SetReply(c.reply);
      LaunchOptions o = ServerOptions(bad);
      o.prefsFile = dir.File("prefs.sqlite");
      if (c.stopped) bad.Stop();
      Launch l(o);
      double longest = 0;
      for (int i = 0; i < 90; ++i) {
        const auto start = std::chrono::steady_clock::now();
        l.world.Step(kFrame);
        if (i > 0) longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (i == 10) l.qv->OnGameStarted(1);
        if (i == 20) l.qv->OnGameFinished(true, 0);
      }
      // Generous: a frame that waited for the server would take seconds.
      EXPECT_LT(longest, 0.5) << "a frame waited on the server";
      key = l.qv->analyticsManager()->GetSession().key;
      l.world.Quit();
    }
    LocalHttpServer good;
    LaunchOptions o = ServerOptions(good);
    o.prefsFile = dir.File("prefs.sqlite");
    Launch l(o);
    auto box = [&] { return l.qv->analyticsManager()->Outbox(); };
    ASSERT_TRUE(StepUntil(l, [&] { return box() && box()->Entries().empty(); }, 8.0))
        << "the session of the first run is still waiting";
    bool arrived = false;
    for (const auto& s : Sessions(good)) arrived = arrived || s["session"]["key"] == key;
    // A slow server still answered in time; every other one left it for this run.
    EXPECT_EQ(arrived, std::string(c.what) != "slow");
  }
}
