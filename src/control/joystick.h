#pragma once
// The two touch routes: a floating joystick (UiJoystick, forwarded by
// JoystickController) and a plain pan controller; both call the Movable hooks.
// The joystick also follows the world's StickInput (arrow keys, a game
// controller): while no finger is down, the stick moves its knob and reports
// as a touch would, so the movables never learn which device steers.
#include <memory>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "foundation/qv_behaviour.h"
#include "game/states.h"

namespace engine {
class Image;
class PanRecognizer;
class StickInput;
}  // namespace engine
class Movable;

enum class e_Action : int32_t { BEGAN = 0, EXECUTING = 1, ENDED = 2 };

// The ring (iBg, with the knob iPoint inside it) shows while a touch is held
// in a level (Playing) and hides when the level ends, even under the finger.
class UiJoystick : public QVBehaviour {
 public:
  static constexpr float MAX_DISTANCE = 200;
  // Where the ring shows while the stick steers, as a share of the screen's
  // width and height: low on the left, clear of the leader and the buttons.
  static constexpr float STICK_ANCHOR_X = 0.15f;
  static constexpr float STICK_ANCHOR_Y = 0.25f;

  bool isStatic = false;
  engine::Ref<engine::Image> iBg;
  engine::Ref<engine::Image> iPoint;
  engine::Event<engine::Vec2, e_Action> onMove;

  float GetMaxDistance() const;
  engine::PanRecognizer* Pan() const { return _pan.get(); }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  enum class Source { None, Touch, Stick };
  void OnPanState();
  void OnStick(const engine::StickInput& stick);
  void Report(e_Action a);
  std::shared_ptr<engine::PanRecognizer> _pan;
  bool _isPan = false;
  Source _source = Source::None;  // what drives the report while _isPan
  engine::Vec2 _startPos{0.0f};
  engine::Vec2 _pos{0.0f};
};

class JoystickController : public QVBehaviour {
 public:
  engine::Ref<UiJoystick> _uiJoystick;

 protected:
  void Awake() override;

 private:
  void OnStateChange(States s);
  void OnMove(engine::Vec2 v, e_Action a);
  engine::Vec2 _pan{0.0f};
  std::vector<engine::Ref<Movable>> _movables;
  engine::SubscriptionId _moveSub = 0;
};

class PanController : public QVBehaviour {
 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void OnPanState();
  std::vector<engine::Ref<Movable>> _movables;
  std::shared_ptr<engine::PanRecognizer> _pan;
};
