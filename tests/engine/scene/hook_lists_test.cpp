// The world calls a frame hook (and the physics a contact hook) only on types
// that override it, in execution order, and hooks that enable, disable or add
// components never disturb the walk.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/world.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
using Log = std::vector<std::string>;

struct NoHooks : engine::Component {};
struct OnlyLate : engine::Component {
 protected:
  void LateUpdate() override {}
};
struct Fixed : engine::Component {
 protected:
  void FixedUpdate() override {}
};
struct InheritsFixed : Fixed {};
struct Feels : engine::Component {
 protected:
  void OnTriggerEnter(engine::Collider&) override {}
  void OnCollisionEnter(const engine::Collision&) override {}
};

// Notes its Update in a shared log and runs an optional action from it.
struct Ticker : engine::Component {
  Ticker(std::shared_ptr<Log> log, std::string name) : log(std::move(log)), name(std::move(name)) {}
  std::shared_ptr<Log> log;
  std::string name;
  std::function<void()> onUpdate;

 protected:
  void Update() override {
    log->push_back(name);
    if (onUpdate) onUpdate();
  }
};
struct EarlyTicker : Ticker {
  using Ticker::Ticker;
};

}  // namespace

TEST(HookLists, KnowWhichHooksATypeOverrides) {
  using engine::FrameHooksOf;
  namespace h = engine::frame_hook;
  EXPECT_EQ(FrameHooksOf<NoHooks>(), 0);
  EXPECT_EQ(FrameHooksOf<OnlyLate>(), h::LATE_UPDATE);
  EXPECT_EQ(FrameHooksOf<Fixed>(), h::FIXED_UPDATE);
  EXPECT_EQ(FrameHooksOf<InheritsFixed>(), h::FIXED_UPDATE) << "an override in a base class counts";
  EXPECT_EQ(FrameHooksOf<Feels>(), h::TRIGGER_ENTER | h::COLLISION_ENTER) << "contacts go only where they are felt";
  EXPECT_EQ(FrameHooksOf<Ticker>(), h::UPDATE);
}

TEST(HookLists, KeepExecutionOrderThroughDisableEnableAndChangesDuringTheWalk) {
  engine::World world;
  world.SetExecutionOrder<EarlyTicker>(-10);
  auto log = std::make_shared<Log>();
  engine::SceneObject* o = world.CreateObject("o");
  auto* a = o->AddComponent<Ticker>(log, "a");
  auto* b = o->AddComponent<Ticker>(log, "b");
  o->AddComponent<EarlyTicker>(log, "early");
  world.Step(kFrame);
  EXPECT_EQ(*log, (Log{"early", "a", "b"}));

  // Disabled and enabled again between two frames: the same place.
  log->clear();
  a->SetEnabled(false);
  a->SetEnabled(true);
  world.Step(kFrame);
  EXPECT_EQ(*log, (Log{"early", "a", "b"}));

  // `a` disables `b`, later in the same walk: `b` is skipped at once. It also
  // adds `c`, which starts and joins on the next frame, after the others.
  log->clear();
  Ticker* c = nullptr;
  a->onUpdate = [&] {
    b->SetEnabled(false);
    if (!c) c = o->AddComponent<Ticker>(log, "c");
  };
  world.Step(kFrame);
  EXPECT_EQ(*log, (Log{"early", "a"}));
  log->clear();
  a->onUpdate = [&] { b->SetEnabled(true); };
  world.Step(kFrame);
  EXPECT_EQ(*log, (Log{"early", "a", "c"})) << "b, enabled during the walk, waits for the next one";
  log->clear();
  world.Step(kFrame);
  EXPECT_EQ(*log, (Log{"early", "a", "b", "c"})) << "b is back in its own place";

  // Destroyed during the walk: skipped now, gone after the frame.
  log->clear();
  a->onUpdate = [&] { world.DestroyImmediate(c); };
  world.Step(kFrame);
  EXPECT_EQ(*log, (Log{"early", "a", "b"}));
}

TEST(HookLists, DeactivatedObjectsLeaveEveryListUntilActiveAgain) {
  engine::World world;
  auto log = std::make_shared<Log>();
  engine::SceneObject* parent = world.CreateObject("parent");
  engine::SceneObject* child = world.CreateObject("child", parent);
  child->AddComponent<Ticker>(log, "child");
  parent->AddComponent<Ticker>(log, "parent");
  world.Step(kFrame);
  EXPECT_EQ(*log, (Log{"child", "parent"}));
  log->clear();
  parent->SetActive(false);
  world.Step(kFrame);
  EXPECT_TRUE(log->empty());
  parent->SetActive(true);
  world.Step(kFrame);
  EXPECT_EQ(*log, (Log{"child", "parent"})) << "registration order survives a deactivation";
}
