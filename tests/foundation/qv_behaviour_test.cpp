/*
 * Exercises the component bases: delayed callbacks and the destruction hook of QVBehaviour, the
 * two singleton flavours, and the raw preference access of Module. Tests build a small world, step
 * it at 60 frames a second where time matters, and check what survives. Instances and the cleanup
 * counter are static, so they aren't tied to any one world.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "foundation/i_singleton.h"
#include "foundation/qv_singleton.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Solo : QVSingleton<Solo> {};
struct Other : QVSingleton<Other> {};
struct Mod : ISingleton<Mod> {};
struct Bystander : engine::Component {};

// Counts the quit-aware destruction hook.
struct Tidy : QVBehaviour {
  static inline int cleanups = 0;
  void OnDestroyNotQuitting() override { ++cleanups; }
};

struct Callbacks : QVBehaviour {};

}  // namespace

TEST(QVBehaviour, InvokeCallbackRunsOnALaterFrameInScaledOrRealTime) {
  struct Case {
    float delay, timeScale;
    bool unscaled;
    double realSeconds;  // -1: must not run within 10 s
  };
  // Scaled delays take delay / timeScale in real time: 0.3 at scale 0.3 is 1 s, or about 60
  // frames. At scale 0 a scaled delay never ends, while the unscaled one still runs after 0.5 s. A
  // zero delay waits for the next frame.
  for (const Case& c : {Case{0.0f, 1.0f, false, kFrame}, Case{0.3f, 0.3f, false, 1.0}, Case{0.3f, 1.0f, false, 0.3},
                        Case{0.5f, 0.0f, false, -1}, Case{0.5f, 0.0f, true, 0.5}}) {
    engine::World w;
    w.GetTime().SetTimeScale(c.timeScale);
    auto* b = w.CreateObject("o")->AddComponent<Callbacks>();
    bool ran = false;
    b->InvokeCallback(c.delay, [&] { ran = true; }, c.unscaled);
    EXPECT_FALSE(ran) << "never inside the call";
    int frames = 0;
    // 600 frames are 10 s, the limit that stands for never.
    while (!ran && frames < 600) {
      w.Step(kFrame);
      ++frames;
    }
    if (c.realSeconds < 0) {
      EXPECT_FALSE(ran);
    } else {
      // Frames are whole, so the callback may land a frame to either side of the exact time.
      EXPECT_NEAR(frames * kFrame, c.realSeconds, 1.5 * kFrame)
          << "delay " << c.delay << " scale " << c.timeScale << " unscaled " << c.unscaled;
    }
  }
}

TEST(QVBehaviour, CallbacksOfADeactivatedComponentNeverRun) {
  engine::World w;
  auto* b = w.CreateObject("o")->AddComponent<Callbacks>();
  bool ran = false;
  b->InvokeCallback(0.1f, [&] { ran = true; });
  b->Owner().SetActive(false);
  // 30 frames are 0.5 s, well past the 0.1 s delay. The second half second, after reactivation,
  // shows that the callback was dropped and not merely paused.
  for (int i = 0; i < 30; ++i) w.Step(kFrame);
  b->Owner().SetActive(true);
  for (int i = 0; i < 30; ++i) w.Step(kFrame);
  EXPECT_FALSE(ran);
}

TEST(QVBehaviour, ShutdownSkipsTheNotQuittingHookButAnOrdinaryDestroyRunsIt) {
  // The counter is static and would carry over from an earlier run in the same process.
  Tidy::cleanups = 0;
  {
    engine::World w;
    auto* a = w.CreateObject("a")->AddComponent<Tidy>();
    w.CreateObject("b")->AddComponent<Tidy>();
    w.DestroyImmediate(&a->Owner());
    EXPECT_EQ(Tidy::cleanups, 1);
    // The object b is still alive here and goes when the world leaves scope, after Quit. Without
    // this call its destruction would count as an ordinary one.
    w.Quit();
  }
  EXPECT_EQ(Tidy::cleanups, 1) << "destruction during quit does not call OnDestroyNotQuitting";
}

TEST(QVSingleton, ASecondInstanceDestroysItsObjectAndLogsOnce) {
  engine::LogCapture log;
  engine::World w;
  // Both singletons are added under a detached root and enter the world together at Attach, as in
  // a loaded scene. The earlier sibling has to win.
  auto root = w.CreateDetached("scene");
  auto* first = w.CreateChild(*root, "first")->AddComponent<Solo>();
  engine::SceneObject* dupObject = w.CreateChild(*root, "second");
  dupObject->AddComponent<Solo>();
  dupObject->AddComponent<Bystander>();
  // A Ref turns false once its object is destroyed, whereas dupObject would dangle after the step.
  engine::Ref<engine::SceneObject> dup(dupObject);
  w.Attach(std::move(root));
  w.Step(kFrame);
  EXPECT_EQ(Solo::Instance(), first);
  EXPECT_FALSE(dup) << "the duplicate's whole object goes";
  EXPECT_EQ(log.Count("Destroy"), 1);
  EXPECT_EQ(Other::Instance(), nullptr) << "each class has its own Instance";
}

TEST(QVSingleton, ADestroyedInstanceReadsEmptySoAFreshOneRegisters) {
  engine::World w;
  auto* first = w.CreateObject("map1")->AddComponent<Solo>();
  ASSERT_EQ(Solo::Instance(), first);
  w.DestroyImmediate(&first->Owner());
  EXPECT_EQ(Solo::Instance(), nullptr);
  auto* second = w.CreateObject("map2")->AddComponent<Solo>();
  EXPECT_EQ(Solo::Instance(), second);
  // Clears the slot although second is still alive.
  Solo::ResetInstance();
  EXPECT_EQ(Solo::Instance(), nullptr);
}

TEST(ISingleton, ADuplicateRemovesOnlyItsComponentSilently) {
  engine::LogCapture log;
  engine::World w;
  auto* first = w.CreateObject("a")->AddComponent<Mod>();
  engine::SceneObject* other = w.CreateObject("b");
  auto* keep = other->AddComponent<Bystander>();
  // Held as a Ref because the component is expected to be gone after the step, while its object
  // and Bystander stay.
  engine::Ref<Mod> dup = other->AddComponent<Mod>();
  w.Step(kFrame);
  EXPECT_FALSE(dup);
  EXPECT_TRUE(other->IsAlive());
  EXPECT_EQ(other->GetComponent<Bystander>(), keep);
  EXPECT_EQ(Mod::Instance(), first);
  EXPECT_EQ(log.Count("Destroy"), 0);

  // A non-registered duplicate going away leaves Instance alone; the registered one clears it.
  auto* dup2 = w.CreateObject("c")->AddComponent<Mod>();
  // Passes the component itself, not its Owner as the QVSingleton test does.
  w.DestroyImmediate(dup2);
  EXPECT_EQ(Mod::Instance(), first);
  w.DestroyImmediate(first);
  EXPECT_EQ(Mod::Instance(), nullptr);
}

TEST(Module, RawPreferenceNamesHaveNoPrefixOrVersion) {
  struct Raw : Module {
    void Write() {
      SetInt("BONUS3", 2);
      SetFloat("F", 1.5f);
      SetString("S", "v");
    }
  };
  engine::World w;
  auto* m = w.CreateObject("m")->AddComponent<Raw>();
  m->Write();
  // The same name under an ADataManager with version 1 would be stored as BONUS31.
  EXPECT_EQ(w.GetPreferences().GetInt("BONUS3", 0), 2);
  EXPECT_FLOAT_EQ(w.GetPreferences().GetFloat("F", 0), 1.5f);
  EXPECT_EQ(w.GetPreferences().GetString("S", ""), "v");
}
