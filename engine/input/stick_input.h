#pragma once
// StickInput: the world's directional control from keys or a game
// controller's stick, beside the pointers of the GestureDispatcher.
//
// The app sets the value whenever a device changes (arrow keys held, the stick
// moved); whoever steers listens to onStateChanged. Like a held finger, the
// stick reports in the input phase of every frame (World::Step, phase 1, after
// the pointer events):
//   Began      the first frame its value is off centre
//   Executing  every later frame while it stays off centre, changed or not
//   Ended      the first frame it is back at the centre
// A value set and cleared again between two frames reports nothing.
//
// Values: screen directions (x to the right, y up), in the unit disc; length
// 1 is the stick pushed all the way. The device's dead zone is the app's
// business: any value other than exactly zero is off centre.
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/input/gesture_dispatcher.h"
#include "engine/input/gesture_recognizer.h"
#include "engine/scene/world.h"

namespace engine {

class StickInput : public WorldSystem {
 public:
  explicit StickInput(World& world) : WorldSystem(world, SystemSlot::Stick) {}

  // The value for the next report. Longer than 1 is shortened to 1; a
  // non-finite value reads as the centre, with a warning.
  void Set(Vec2 value);
  // What was set last (not yet reported, maybe).
  Vec2 Pending() const { return _pending; }

  // The state and value of the latest report (the value is zero at Ended).
  GestureState State() const { return _state; }
  bool InProgress() const { return _state == GestureState::Began || _state == GestureState::Executing; }
  Vec2 Value() const { return _value; }

  // Raised for Began, each Executing frame and Ended; read the values from
  // the stick passed in. Handlers run in the input phase of the frame.
  Event<StickInput&> onStateChanged;

  void OnInput() override;

 private:
  void Report(GestureState state);

  Vec2 _pending{0.0f};
  Vec2 _value{0.0f};
  GestureState _state = GestureState::Possible;
};

}  // namespace engine
