#include "control/joystick.h"

#include "control/movable.h"
#include "engine/core/log.h"
#include "engine/input/gesture_dispatcher.h"
#include "engine/input/pan_recognizer.h"
#include "engine/input/screen.h"
#include "engine/input/stick_input.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/widget.h"
#include "game/game.h"

namespace {

// Offset `v` shortened to at most `max` (kept as is when shorter).
engine::Vec2 ClampLength(engine::Vec2 v, float max) {
  const float len = glm::length(v);
  if (len <= max || len <= 0.0f) return v;
  return v * (max / len);
}

float ReferenceScale(engine::World& world) { return world.GetSystem<engine::Screen>().ReferenceScale(); }

// Every steerable component under the game's scene node, in hierarchy order.
std::vector<engine::Ref<Movable>> CollectMovables() {
  std::vector<engine::Ref<Movable>> out;
  Game* g = QVBehaviour::game();
  if (!g) return out;
  for (Movable* m : Movable::UnderRoot(g->Owner())) out.emplace_back(m);
  return out;
}

// The ring belongs to steering, so it shows only in a level: a press on the
// home, win or lose pages draws no joystick over them.
bool InLevel() {
  Game* g = QVBehaviour::game();
  return g && g->state() == States::Playing;
}

void Place(const engine::Ref<engine::Image>& image, engine::Vec2 pixel) {
  engine::Image* img = image.Get();
  if (!img) return;
  if (auto* w = img->Owner().GetComponent<engine::Widget>()) w->SetScreenPosition(pixel);
}

}  // namespace

// ---------------------------------------------------------------- UiJoystick

float UiJoystick::GetMaxDistance() const { return MAX_DISTANCE * ReferenceScale(GetWorld()); }

void UiJoystick::Awake() {
  QVBehaviour::Awake();
  if (engine::Image* bg = iBg.Get()) bg->Owner().SetActive(false);
  _pan = std::make_shared<engine::PanRecognizer>(0.0f);
  _pan->onStateChanged.Subscribe(this, [this](engine::PanRecognizer&) { OnPanState(); });
  GetWorld().GetSystem<engine::GestureDispatcher>().Add(_pan, this);
  // A level that ends under a held finger takes the ring with it.
  if (Game* g = game())
    g->onStateChange.Subscribe(this, [this](States s) {
      if (engine::Image* ring = iBg.Get(); ring && s != States::Playing) ring->Owner().SetActive(false);
    });
  GetWorld().GetSystem<engine::StickInput>().onStateChanged.Subscribe(
      this, [this](engine::StickInput& stick) { OnStick(stick); });
}

void UiJoystick::OnDestroy() {
  QVBehaviour::OnDestroy();
  if (_pan) _pan->onStateChanged.UnsubscribeAll(this);
  if (auto* stick = GetWorld().FindSystem<engine::StickInput>()) stick->onStateChanged.UnsubscribeAll(this);
}

void UiJoystick::OnPanState() {
  // A joystick that is switched off must not draw nor steer, even mid-touch.
  if (!Owner().ActiveInHierarchy()) return;
  switch (_pan->State()) {
    case engine::GestureState::Began:
      // A finger takes over from the stick: its steering ends first.
      if (_isPan && _source == Source::Stick) {
        _isPan = false;
        Report(e_Action::ENDED);
      }
      _isPan = true;
      _source = Source::Touch;
      _startPos = _pos = _pan->FocusPoint();
      Report(e_Action::BEGAN);
      break;
    case engine::GestureState::Executing:
      if (_isPan && _source == Source::Stick) return;
      _pos = _pan->FocusPoint();
      Report(e_Action::EXECUTING);
      break;
    case engine::GestureState::Ended:
      // A touch that began while we were inactive has nothing to finish.
      if (!_isPan || _source != Source::Touch) return;
      _isPan = false;
      _source = Source::None;
      Report(e_Action::ENDED);
      break;
    default:
      break;
  }
}

void UiJoystick::OnStick(const engine::StickInput& stick) {
  if (!Owner().ActiveInHierarchy()) return;
  if (_isPan && _source == Source::Touch) return;  // a finger on the screen wins
  if (stick.InProgress()) {
    // Like a touch at the anchor that moves at once to the stick's direction.
    if (!_isPan) {
      _isPan = true;
      _source = Source::Stick;
      const engine::Vec2 screen = GetWorld().GetSystem<engine::Screen>().Size();
      _startPos = _pos = engine::Vec2(screen.x * STICK_ANCHOR_X, screen.y * STICK_ANCHOR_Y);
      Report(e_Action::BEGAN);
    }
    _pos = _startPos + stick.Value() * GetMaxDistance();
    Report(e_Action::EXECUTING);
  } else if (_isPan && _source == Source::Stick) {
    _isPan = false;
    _source = Source::None;
    Report(e_Action::ENDED);
  }
}

void UiJoystick::Report(e_Action a) {
  if (engine::Image* bg = iBg.Get()) bg->Owner().SetActive(_isPan && InLevel());
  const float max = GetMaxDistance();
  if (!isStatic && glm::length(_startPos - _pos) > max) _startPos = _pos + ClampLength(_startPos - _pos, max);
  Place(iBg, _startPos);
  Place(iPoint, _startPos + ClampLength(_pos - _startPos, max));
  // Not clamped: a static joystick reports how far past the ring the finger is.
  const engine::Vec2 v = (_pos - _startPos) / ReferenceScale(GetWorld()) / MAX_DISTANCE;
  // A knob at the ring's centre points nowhere: a finger held still where it
  // went down must not swing the leader round to the map's forward axis.
  if (a == e_Action::EXECUTING && v == engine::Vec2(0.0f)) return;
  onMove.Invoke(v, a);
}

// -------------------------------------------------------- JoystickController

void JoystickController::Awake() {
  QVBehaviour::Awake();
  if (Game* g = game()) {
    g->onStateChange.Subscribe(this, [this](States s) { OnStateChange(s); });
  } else {
    engine::log::Error("JoystickController: no Game in the scene, the joystick will steer nothing");
  }
}

void JoystickController::OnStateChange(States s) {
  if (s != States::Playing) return;
  UiJoystick* joystick = _uiJoystick.Get();
  if (!joystick) return;
  // Re-attach on every level so exactly one subscription exists.
  if (_moveSub != 0) joystick->onMove.Unsubscribe(_moveSub);
  _moveSub = joystick->onMove.Subscribe(this, [this](engine::Vec2 v, e_Action a) { OnMove(v, a); });
}

void JoystickController::OnMove(engine::Vec2 v, e_Action a) {
  _movables = CollectMovables();
  for (const auto& ref : _movables) {
    Game* g = game();
    if (!g || g->state() != States::Playing) return;
    Movable* m = ref.Get();
    if (!m) continue;
    switch (a) {
      case e_Action::BEGAN:
        m->GesturePanDown();
        break;
      case e_Action::EXECUTING: {
        m->GesturePanDistance(v.x, v.y);
        const engine::Vec2 d = v - _pan;
        m->GesturePanDelta(d.x, d.y);
        m->GesturePanDeltaX(d.x);
        m->GesturePanDeltaY(d.y);
        _pan = v;
        break;
      }
      case e_Action::ENDED:
        m->GesturePanUp();
        break;
    }
  }
}

// ------------------------------------------------------------- PanController

void PanController::Awake() {
  QVBehaviour::Awake();
  auto& dispatcher = GetWorld().GetSystem<engine::GestureDispatcher>();
  if (_pan) dispatcher.Remove(_pan);
  _pan = std::make_shared<engine::PanRecognizer>(0.0f);
  _pan->onStateChanged.Subscribe(this, [this](engine::PanRecognizer&) { OnPanState(); });
  dispatcher.Add(_pan, this);
}

void PanController::Start() { _movables = CollectMovables(); }

void PanController::OnDestroy() {
  QVBehaviour::OnDestroy();
  if (!_pan) return;
  if (auto* dispatcher = GetWorld().FindSystem<engine::GestureDispatcher>()) dispatcher->Remove(_pan);
}

void PanController::OnPanState() {
  engine::PanRecognizer& pan = *_pan;
  const float s = ReferenceScale(GetWorld());
  // Walk a copy: a movable's hook may end up rebuilding the scene.
  const auto movables = _movables;
  for (const auto& ref : movables) {
    Movable* m = ref.Get();
    if (!m) continue;
    switch (pan.State()) {
      case engine::GestureState::Began:
        m->GesturePanDown();
        m->GesturePanDown(pan);
        break;
      case engine::GestureState::Executing: {
        const engine::Vec2 dist = pan.Displacement() / s;
        m->GesturePanDistance(dist.x, dist.y);
        const engine::Vec2 d = pan.Delta() / s;
        m->GesturePanDelta(d.x, d.y);
        m->GesturePanDelta(d.x, d.y, pan);
        m->GesturePanDeltaX(d.x);
        m->GesturePanDeltaX(d.x, pan);
        m->GesturePanDeltaY(d.y);
        m->GesturePanDeltaY(d.y, pan);
        break;
      }
      case engine::GestureState::Ended:
        m->GesturePanUp();
        m->GesturePanUp(pan);
        break;
      default:
        break;
    }
  }
}
