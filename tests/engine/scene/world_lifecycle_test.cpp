/*
 * Drives a World by hand, one Step per frame, and checks in what order and how often it calls
 * component hooks. Recorder components write label and hook name into a shared Journal, so
 * comparing that list compares call order. The event test at the end uses such components as
 * subscribers that can be destroyed between raises.
 */
#include <gtest/gtest.h>

#include "engine/core/event.h"
#include "engine/scene/world.h"
#include "support/recorder.h"

using engine::SceneObject;
using engine::World;
using testing_support::Journal;
using testing_support::Recorder;

namespace {

// Shorter than the 0.02 s fixed step: one frame leaves no fixed step due, two frames (0.033 s)
// make one due.
constexpr float kFrame = 1.0f / 60.0f;

struct Fixture {
  World world;
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  Recorder* Add(SceneObject* o, const std::string& label) { return o->AddComponent<Recorder>(journal, label); }
};

}  // namespace

TEST(WorldLifecycle, HooksRunInFrameOrderAndStartPrecedesFirstUpdate) {
  Fixture f;
  SceneObject* o = f.world.CreateObject("a");
  f.Add(o, "a");
  EXPECT_EQ(*f.journal, (Journal{"a.Awake", "a.OnEnable"}));
  f.world.Step(kFrame);
  EXPECT_EQ(*f.journal, (Journal{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}))
      << "no fixed step is due after 1/60 s with a 0.02 s step";
  f.world.Step(kFrame);
  // The first frame left five entries, so index 5 is the first hook of the second frame: the fixed
  // step runs before Update.
  EXPECT_EQ(f.journal->at(5), "a.FixedUpdate");
}

TEST(WorldLifecycle, FixedStepCountFollowsGameTime) {
  struct Case {
    float frame;
    int frames;
    float timeScale;
    long expectedSteps;
  };
  // Expected steps are game time over 0.02 s, rounded down: 60 frames of 1/60 s at scale 0.5 give
  // 0.5 s, so 25 steps.
  for (const Case& c : {Case{1.0f / 60, 60, 1.0f, 50}, Case{0.02f, 10, 1.0f, 10}, Case{0.1f, 3, 1.0f, 15},
                        Case{1.0f / 60, 60, 0.0f, 0}, Case{1.0f / 60, 60, 0.5f, 25},
                        // a stall is clamped to 1/3 s of game time: 16 steps, not 100
                        Case{2.0f, 1, 1.0f, 16}}) {
    World w;
    w.GetTime().SetTimeScale(c.timeScale);
    auto* r = w.CreateObject("o")->AddComponent<Recorder>();
    for (int i = 0; i < c.frames; ++i) w.Step(c.frame);
    EXPECT_EQ(w.GetTime().FixedStepCount(), c.expectedSteps) << "frame " << c.frame << " scale " << c.timeScale;
    EXPECT_EQ(r->fixedUpdates, c.expectedSteps);
  }
}

TEST(WorldLifecycle, DestroyWaitsForEndOfFrameAndRefsReadEmptyAfter) {
  Fixture f;
  SceneObject* o = f.world.CreateObject("a");
  engine::Ref<Recorder> ref = f.Add(o, "a");
  engine::Ref<SceneObject> objRef = o;
  f.world.Step(kFrame);
  f.world.Destroy(o);
  EXPECT_TRUE(ref) << "Destroy is deferred to the end of the frame";
  // The object lives through this whole frame and goes at its end, which makes OnDisable and
  // OnDestroy the last two entries.
  f.world.Step(kFrame);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(objRef);
  EXPECT_EQ(f.journal->back(), "a.OnDestroy");
  EXPECT_EQ(f.journal->at(f.journal->size() - 2), "a.OnDisable");
  EXPECT_TRUE(f.world.Roots().empty());
}

TEST(WorldLifecycle, DestroyImmediateEmptiesRefsAtOnceAndSkipsLaterHooks) {
  Fixture f;
  SceneObject* parent = f.world.CreateObject("p");
  SceneObject* child = f.world.CreateObject("c", parent);
  engine::Ref<Recorder> childRec = f.Add(child, "c");
  f.world.DestroyImmediate(parent);
  EXPECT_FALSE(childRec) << "children go with their parent";
  // Taken after the destruction, so teardown entries are already counted. No Step ran before, so
  // Start was still pending and must be dropped.
  const size_t n = f.journal->size();
  f.world.Step(kFrame);
  EXPECT_EQ(f.journal->size(), n) << "a destroyed component gets no Start or Update";
}

TEST(WorldLifecycle, InactiveObjectsDeferAwakeUntilActivated) {
  Fixture f;
  SceneObject* parent = f.world.CreateObject("p");
  parent->SetActive(false);
  SceneObject* child = f.world.CreateObject("c", parent);
  Recorder* r = f.Add(child, "c");
  f.world.Step(kFrame);
  EXPECT_TRUE(f.journal->empty());
  parent->SetActive(true);
  // SetActive runs Awake and OnEnable within the call; Start waits for the next Step.
  EXPECT_EQ(*f.journal, (Journal{"c.Awake", "c.OnEnable"}));
  f.world.Step(kFrame);
  EXPECT_EQ(r->updates, 1);
  parent->SetActive(false);
  EXPECT_EQ(f.journal->back(), "c.OnDisable");
  f.world.Step(kFrame);
  EXPECT_EQ(r->updates, 1) << "an inactive object gets no Update";
}

TEST(WorldLifecycle, QuitRunsQuitHooksBeforeAnyDestruction) {
  Fixture f;
  f.Add(f.world.CreateObject("a"), "a");
  f.Add(f.world.CreateObject("b"), "b");
  // Drops the Awake and OnEnable entries, so index 0 is the first hook Quit runs.
  f.journal->clear();
  f.world.Quit();
  ASSERT_GE(f.journal->size(), 4u);
  EXPECT_EQ(f.journal->at(0), "a.OnApplicationQuit");
  EXPECT_EQ(f.journal->at(1), "b.OnApplicationQuit");
  EXPECT_TRUE(f.world.IsQuitting());
}

TEST(WorldLifecycle, ExecutionOrderDecidesCreationOrderOfATree) {
  struct Early : Recorder {
    using Recorder::Recorder;
  };
  Fixture f;
  f.world.SetExecutionOrder<Early>(-100);
  auto root = f.world.CreateDetached("root");
  root->AddComponent<Recorder>(f.journal, "late");
  f.world.CreateChild(*root, "child")->AddComponent<Early>(f.journal, "early");
  // Attach takes ownership of the tree and wakes it in one go, all Awakes by execution order and
  // then all OnEnables. The child's -100 therefore beats its parent's default 0.
  f.world.Attach(std::move(root));
  EXPECT_EQ(*f.journal, (Journal{"early.Awake", "late.Awake", "early.OnEnable", "late.OnEnable"}));
  engine::World other;
  EXPECT_EQ(other.ExecutionOrderOf(typeid(Early)), 0) << "an order set in one world stays in it";
}

TEST(Events, SkipDestroyedSubscribersAndAllowUnsubscribeDuringRaise) {
  World w;
  engine::Event<int> ev;
  auto* a = w.CreateObject("a")->AddComponent<Recorder>();
  auto* b = w.CreateObject("b")->AddComponent<Recorder>();
  std::vector<std::string> calls;
  // Declared ahead of the first handler, which captures it by reference; the real id arrives
  // before the first raise.
  engine::SubscriptionId idB = 0;
  ev.Subscribe(a, [&](int v) {
    calls.push_back("a" + std::to_string(v));
    ev.Unsubscribe(idB);
  });
  idB = ev.Subscribe(b, [&](int v) { calls.push_back("b" + std::to_string(v)); });
  ev.Subscribe([&](int v) { calls.push_back("free" + std::to_string(v)); });
  ev.Invoke(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "free1"}));
  w.DestroyImmediate(&a->Owner());
  calls.clear();
  ev.Invoke(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"free2"}));
  EXPECT_EQ(ev.Count(), 1u);
}
