/*
 * Runs three independent UI behaviours. A click on the unlock button asks for a rewarded advert
 * and, once that reports success, runs the stored action. The cooldown guard locks its button on a
 * click, fills its images from Update as time passes, and unlocks in the first Update that finds
 * the time run out. A reset only moves the time to the end and leaves the unlocking to that same
 * Update. The floating decoration travels out and back, shrinks to nothing and destroys its
 * object.
 */
#include "ui/buttons.h"

#include "engine/core/log.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/tween/tween_shortcuts.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "game/game.h"
#include "game/services_calls.h"

namespace {

// Dimming factor of the transparent images while a cooldown runs.
constexpr float kDim = 1.5f;

}  // namespace

// ---- BRewardedAction ----

void BRewardedAction::Awake() {
  QVBehaviour::Awake();
  engine::Button* b = bUnlock.Get();
  if (!b) {
    engine::log::Error(Owner().Name() + ": BRewardedAction.bUnlock is not set");
    return;
  }
  // The advert's answer can arrive after this object is gone, so the callback holds a Ref and
  // looks the component up again instead of relying on this.
  engine::Ref<BRewardedAction> self(this);
  b->onClick.Subscribe(this, [self] {
    game_services::ShowRewarded([self](bool done) {
      if (!done) return;
      if (BRewardedAction* a = self.Get()) a->ExecuteAction();
    });
  });
}

void BRewardedAction::ExecuteAction() {
  if (!_action) {
    // The reward was earned but nobody said what it buys: report it rather than crash.
    engine::log::Error(Owner().Name() + ": BRewardedAction has no action set");
    return;
  }
  // A copy: the action may replace itself through SetAction.
  auto action = _action;
  action();
}

// ---- ButtonCooldown ----

void ButtonCooldown::Awake() {
  QVBehaviour::Awake();
  if (!_resetOnStateChange) return;
  Game* g = game();
  if (!g) {
    engine::log::Warning(Owner().Name() + ": no Game; the cooldown will not end on state changes");
    return;
  }
  g->onStateChange.Subscribe(this, [this](States s) { ResetCooldown(s); });
}

void ButtonCooldown::Start() {
  _button = Owner().GetComponent<engine::Button>();
  if (engine::Button* b = _button.Get()) {
    b->interactable = true;
    // Scene data cannot bind a method to a click, so the guard binds itself.
    b->onClick.Subscribe(this, [this] { OnClickCooldown(); });
  } else {
    engine::log::Error(Owner().Name() + ": ButtonCooldown has no Button on its object");
  }
  // A full time means that no cooldown is running, so the button starts out usable and Update has
  // nothing to fill.
  _time = _cooldown;
}

void ButtonCooldown::OnClickCooldown() {
  if (engine::Button* b = _button.Get()) b->interactable = false;
  // Dim once per cycle: a second call before the restore would lose alpha for good.
  if (!_coolingDown)
    for (auto& img : _imagesTransparent)
      if (engine::Image* i = img.Get()) i->color.a /= kDim;
  _coolingDown = true;
  // Restarts the count even if a cooldown is already running; only the dimming is limited to once
  // per cycle.
  _time = 0;
}

void ButtonCooldown::Update() {
  // The frame that crosses the end still takes this branch, and the restore below waits for the
  // next Update. With _cooldown 5, a time of 4.9 and a 0.1 s frame bring the fill to about 1, and
  // the button unlocks one frame later.
  if (_time < _cooldown) {
    _time += GetWorld().GetTime().DeltaTime();
    const float fill = _cooldown > 0 ? _time * (1.0f / _cooldown) : 1.0f;
    for (auto& img : _imagesFill)
      if (engine::Image* i = img.Get()) i->SetFillAmount(fill);
    return;
  }
  if (!_coolingDown) return;
  for (auto& img : _imagesTransparent)
    if (engine::Image* i = img.Get()) i->color.a *= kDim;
  _coolingDown = false;
  if (engine::Button* b = _button.Get()) b->interactable = true;
}

// Does not touch the alpha or the button: _coolingDown stays set, so the next Update undoes both
// in one place. Without a running cooldown it just sets the fill images to full.
void ButtonCooldown::ResetCooldown(States /*state*/) {
  _time = _cooldown;
  for (auto& img : _imagesFill)
    if (engine::Image* i = img.Get()) i->SetFillAmount(1);
}

// ---- RoundTripUI ----

void RoundTripUI::SetRandomTravel() {
  engine::Random& rng = GetWorld().Rng();
  const engine::Vec2 d = rng.InsideUnitCircle();
  const float dist = static_cast<float>(rng.Range(500, 1000));
  // The random vector is not normalised, so its length scales the trip as well, while the duration
  // depends on dist alone: 750 gives 0.5 s each way.
  SetTravel(engine::Vec3(d.x, d.y, 0), dist, dist / 1500.0f);
}

void RoundTripUI::SetTravel(const engine::Vec3& dir, float dist, float duration) {
  engine::Transform& t = GetTransform();
  engine::Ref<engine::SceneObject> object(&Owner());
  // Two yoyo loops are one trip out and one back, so the shrinking starts at the place where the
  // object set off. Both callbacks look the object up again because it may be destroyed while a
  // tween runs.
  engine::DoMove(t, t.Position() + dir * dist, duration)
      .SetEase(engine::Ease::InOutQuad)
      .SetLoops(2, engine::LoopType::Yoyo)
      .OnComplete([object] {
        engine::SceneObject* o = object.Get();
        if (!o) return;
        engine::DoScale(o->GetTransform(), 0.0f, 0.5f).OnComplete([object] {
          if (engine::SceneObject* gone = object.Get()) gone->GetWorld().Destroy(gone);
        });
      });
}
