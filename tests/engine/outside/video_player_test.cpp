#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/outside/video_player.h"
#include "engine/scene/world.h"
#include "support/local_http_server.h"

using testing_support::HttpReply;
using testing_support::LocalHttpServer;

namespace {

struct Player {
  engine::World world;
  LocalHttpServer server;
  engine::VideoPlayer* player = world.CreateObject("Video")->AddComponent<engine::VideoPlayer>();

  // Steps frames with real time passing until the fetch is over.
  void Settle() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end && player->Error().empty() && !player->IsPrepared()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      world.Step(1.0f / 60.0f);
    }
  }
};

}  // namespace

TEST(VideoPlayer, IsPreparedOnceItHasFetchedTheVideoAndThenPlays) {
  Player p;
  p.server.SetReply({.body = std::string(3000, 'v'), .contentType = "video/mp4"});
  p.player->url = p.server.Origin() + "/promo.mp4";
  EXPECT_FALSE(p.player->Play()) << "nothing to play before Prepare";
  p.player->Prepare();
  EXPECT_FALSE(p.player->IsPrepared());
  EXPECT_EQ(p.player->Texture(), "");
  p.Settle();
  ASSERT_TRUE(p.player->IsPrepared()) << p.player->Error();
  EXPECT_EQ(p.player->PreparedBytes(), 3000u);
  ASSERT_EQ(p.server.RequestCount(), 1u);
  EXPECT_EQ(p.server.Requests()[0].path, "/promo.mp4");

  EXPECT_TRUE(p.player->Play());
  for (int i = 0; i < 60; ++i) p.world.Step(1.0f / 60.0f);
  EXPECT_NEAR(p.player->Frame(), 30, 1) << "one second at 30 frames per second";
  EXPECT_EQ(p.player->Texture(), p.player->url + "#" + std::to_string(p.player->Frame()));
}

TEST(VideoPlayer, StaysUnpreparedWithAReasonWhenTheVideoCannotBeFetched) {
  struct Case {
    const char* name;
    std::string path;  // appended to the server's origin; "" uses `url` as it stands
    std::string url;
    HttpReply reply;
  };
  const Case cases[] = {{"not found", "/missing.mp4", "", {.status = 404}},
                        {"empty", "/empty.mp4", "", {.body = ""}},
                        {"not a web address", "", "file:///etc/passwd", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Player p;
    p.server.SetReply(c.reply);
    p.player->url = c.path.empty() ? c.url : p.server.Origin() + c.path;
    p.player->Prepare();
    p.Settle();
    EXPECT_FALSE(p.player->IsPrepared());
    EXPECT_NE(p.player->Error(), "");
    EXPECT_FALSE(p.player->Play());
    if (c.path.empty()) {
      EXPECT_EQ(p.server.RequestCount(), 0u);
    }
  }
}
