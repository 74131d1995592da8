// Two worlds in one process never see each other: a seeded level played in a
// second game world, after the first one or beside a busy engine world, puts
// every dinosaur where a lone run puts it.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>

#include "autoplay.h"
#include "engine/camera_rig/impulse_source.h"
#include "engine/camera_rig/virtual_camera.h"
#include "engine/core/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/world.h"
#include "game_app.h"
#include "herd/dino.h"
#include "herd/dino_follower.h"
#include "options.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kLevelFrames = 300;  // 5 s of play after the level starts
constexpr long kMenuFrames = 60L * 60;

// Shakes its world every frame: with shared live impulses every camera of the
// process would shake, and the autoplayer's drags would land elsewhere.
struct Shaker : engine::Component {
 protected:
  void Update() override { Owner().GetComponent<engine::ImpulseSource>()->GenerateImpulse(5); }
};

// A world busy with everything that keeps per-world lists: cameras, renderers,
// camera shakes, and its own execution order for a game type.
struct BusyWorld {
  engine::World world;
  explicit BusyWorld(int objects) {
    world.SetExecutionOrder(typeid(DinoFollower), 900);
    for (int i = 0; i < objects; ++i) {
      engine::SceneObject* o = world.CreateObject("busy" + std::to_string(i));
      o->AddComponent<engine::VirtualCamera>()->priority = 100 + i;
      o->AddComponent<engine::MeshRenderer>();
      o->AddComponent<engine::ImpulseSource>();
      o->AddComponent<Shaker>();
    }
  }
};

uint64_t Mix(uint64_t h, float v) {
  h ^= std::bit_cast<uint32_t>(v);
  return h * 1099511628211ull;
}

// FNV-1a over the exact position bits of every dinosaur, in scene order.
uint64_t PositionsHash(engine::World& world, int& count) {
  uint64_t h = 1469598103934665603ull;
  count = 0;
  for (engine::SceneObject* root : world.Roots())
    for (Dino* d : root->GetComponentsInChildren<Dino>()) {
      const engine::Vec3 p = d->GetTransform().Position();
      h = Mix(Mix(Mix(h, p.x), p.y), p.z);
      ++count;
    }
  return h;
}

// Boots the game headless with `seed`, lets the autoplayer start a level and
// play it for kLevelFrames; `beside` (if any) steps once after every frame.
uint64_t PlaySeededLevel(uint64_t seed, int& dinos, engine::World* beside = nullptr) {
  engine::log::SetStderrLevel(engine::LogLevel::Error);
  Options o;
  o.headless = true;
  o.inMemoryPrefs = true;
  o.seed = seed;
  GameApp app(o);
  EXPECT_TRUE(app.Boot());
  Autoplayer bot(app.GetWorld());
  auto frame = [&] {
    bot.BeforeFrame();
    app.Step(kFrame);
    bot.AfterFrame();
    if (beside) beside->Step(kFrame);
  };
  for (long i = 0; i < kMenuFrames && !bot.InLevel(); ++i) frame();
  EXPECT_TRUE(bot.InLevel()) << "no level started from the home menu";
  for (int i = 0; i < kLevelFrames; ++i) frame();
  const uint64_t h = PositionsHash(app.GetWorld(), dinos);
  app.Quit();
  return h;
}

}  // namespace

TEST(TwoWorlds, ASeededLevelPlaysTheSameInASecondWorldAfterTheFirst) {
  int first = 0, again = 0;
  const uint64_t lone = PlaySeededLevel(3, first);
  ASSERT_GT(first, 10) << "the level should hold the map's dinosaurs";
  EXPECT_EQ(PlaySeededLevel(3, again), lone) << "a world left state behind for the next one";
  EXPECT_EQ(again, first);
}

// Busy worlds of one, two and three objects take five, ten and fifteen of the
// process-wide object ids, so a level that reads an object id modulo two or three
// (a phase of frames, a bucket) meets another remainder at least once and shows.
TEST(TwoWorlds, ASeededLevelPlaysTheSameBesideABusyWorld) {
  int first = 0;
  const uint64_t lone = PlaySeededLevel(3, first);
  for (int objects : {1, 2, 3}) {
    SCOPED_TRACE(testing::Message() << "a busy world of " << objects << " objects");
    BusyWorld busy(objects);
    int beside = 0;
    EXPECT_EQ(PlaySeededLevel(3, beside, &busy.world), lone) << "the world beside it changed the level";
    EXPECT_EQ(beside, first);
  }
}
