/*
 * Drives a World frame by frame to pin down when queued pointer events reach pan recognisers.
 * Events go into the dispatcher's queue first and are delivered inside the next world.Step, so the
 * tests queue, step, and then compare the states their handlers recorded. The cases are the ones
 * where the list of recognisers or the queue changes under the dispatcher: an owner that dies,
 * handlers that add, remove and queue, and positions that cannot be used.
 */
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/input/gesture_dispatcher.h"
#include "engine/input/pan_recognizer.h"
#include "engine/scene/world.h"

using engine::GestureDispatcher;
using engine::GestureState;
using engine::PanRecognizer;
using engine::PointerPhase;
using engine::SceneObject;
using engine::Vec2;
using engine::World;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A steering component that owns its pan, as game controllers do.
class Steer : public engine::Component {
 public:
  // Threshold 0 lets the pan begin on the Down itself, with no movement needed.
  std::shared_ptr<PanRecognizer> pan = std::make_shared<PanRecognizer>(0.0f);
  // Must be set before the first event is delivered, since the handler writes through it.
  std::vector<GestureState>* seen = nullptr;
  bool destroySelfOnBegan = false;

 protected:
  void Awake() override {
    pan->onStateChanged.Subscribe(this, [this](PanRecognizer& p) {
      seen->push_back(p.State());
      // Kills the owner from inside its own handler, while the Move of the same frame still waits
      // behind the Down.
      if (destroySelfOnBegan && p.State() == GestureState::Began) GetWorld().DestroyImmediate(&Owner());
    });
    GetWorld().GetSystem<GestureDispatcher>().Add(pan, this);
  }
};

void Send(GestureDispatcher& d, PointerPhase phase, Vec2 at, int64_t id = 0) { d.Queue({id, phase, at, 0.0}); }

}  // namespace

TEST(GestureDispatcher, RecognizerOfADestroyedComponentIsDroppedAndNeverCalled) {
  for (bool duringDelivery : {false, true}) {
    World world;
    auto& input = world.GetSystem<GestureDispatcher>();
    std::vector<GestureState> seen;
    SceneObject* o = world.CreateObject("player");
    auto* steer = o->AddComponent<Steer>();
    steer->seen = &seen;
    steer->destroySelfOnBegan = duringDelivery;
    // Weak, so the test does not keep the recogniser alive itself and the expiry check at the end
    // means something.
    std::weak_ptr<PanRecognizer> weak = steer->pan;

    // Both events are delivered in one Step: the Down gives Began, the Move gives Executing. If
    // the handler destroys the owner on Began, the Move finds no recogniser and one entry remains.
    Send(input, PointerPhase::Down, {10, 10});
    Send(input, PointerPhase::Move, {20, 10});
    world.Step(kFrame);
    if (!duringDelivery) {
      EXPECT_EQ(seen, (std::vector<GestureState>{GestureState::Began, GestureState::Executing}));
      world.Destroy(o);
      world.Step(kFrame);
    } else {
      EXPECT_EQ(seen, (std::vector<GestureState>{GestureState::Began})) << "the Move came after its owner died";
    }
    Send(input, PointerPhase::Move, {30, 10});
    Send(input, PointerPhase::Up, {30, 10});
    // Taken before the step because only a step delivers; any growth after it would mean the dead
    // component's handler ran.
    const size_t before = seen.size();
    world.Step(kFrame);
    EXPECT_EQ(seen.size(), before);
    EXPECT_EQ(input.RecognizerCount(), 0u);
    EXPECT_TRUE(weak.expired()) << "the dispatcher let go of the dead owner's recogniser";
  }
}

TEST(GestureDispatcher, HandlersMayRemoveAddAndQueueDuringDelivery) {
  World world;
  auto& input = world.GetSystem<GestureDispatcher>();
  auto first = std::make_shared<PanRecognizer>();
  auto second = std::make_shared<PanRecognizer>();
  std::vector<GestureState> firstSeen, secondSeen;
  // Captures by reference, so the recogniser's own handler holds no shared pointer that would keep
  // it alive.
  first->onStateChanged.Subscribe([&](PanRecognizer& p) {
    firstSeen.push_back(p.State());
    input.Remove(first);  // mid-pan: forgotten without an Ended
    input.Add(second);
    Send(input, PointerPhase::Down, {0, 0}, 7);  // waits for the next frame
  });
  second->onStateChanged.Subscribe([&](PanRecognizer& p) { secondSeen.push_back(p.State()); });
  input.Add(first);
  input.Add(first);  // twice is once
  EXPECT_EQ(input.RecognizerCount(), 1u);

  Send(input, PointerPhase::Down, {10, 10});
  Send(input, PointerPhase::Down, {5, 5}, 3);  // reaches `second`, added during the first Down
  Send(input, PointerPhase::Up, {20, 10});
  world.Step(kFrame);
  EXPECT_EQ(firstSeen, (std::vector<GestureState>{GestureState::Began}));
  EXPECT_EQ(first->State(), GestureState::Possible);
  EXPECT_FALSE(input.Contains(first.get()));
  // `second` began with pointer 3, not with pointer 0, whose Down caused it to be added. The Up of
  // pointer 0 therefore does not end its pan.
  EXPECT_EQ(secondSeen, (std::vector<GestureState>{GestureState::Began}));
  EXPECT_EQ(second->PointerId(), 3);
  EXPECT_EQ(input.PendingCount(), 1u) << "the event queued by a handler waits";
  // This step delivers the Down of pointer 7, which `second` ignores because it already follows
  // pointer 3.
  world.Step(kFrame);
  EXPECT_EQ(input.PendingCount(), 0u);
  EXPECT_EQ(secondSeen, (std::vector<GestureState>{GestureState::Began, GestureState::Executing}))
      << "pointer 3 is held: its pan reports in every frame";
}

TEST(GestureDispatcher, EventsWithoutAFinitePositionAreDropped) {
  World world;
  auto& input = world.GetSystem<GestureDispatcher>();
  engine::LogCapture log;
  // One bad coordinate is enough: here x is NaN, below y is infinite. No step is run, so the
  // events must be refused on queuing.
  Send(input, PointerPhase::Down, {std::numeric_limits<float>::quiet_NaN(), 1});
  Send(input, PointerPhase::Move, {1, std::numeric_limits<float>::infinity()});
  EXPECT_EQ(input.PendingCount(), 0u);
  EXPECT_EQ(log.Count("non-finite position"), 2);
}
