/*
 * Drives small visual effects through tweens, per-frame updates and one-off changes at creation.
 * The pulsing, bobbing and blinking effects start an endless tween in OnEnable and kill it in
 * OnDisable through its target, so both must name the same object. The two colour blinks share
 * BlinkThrough, which samples a ColorGradient. The colour changer instead chains a tween, a
 * delayed callback and a second change, and looks itself up again at each stage because it may be
 * gone by then.
 */
#include "ui/effects.h"

#include <algorithm>

#include "control/cam.h"
#include "engine/core/log.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/tween/tween_shortcuts.h"
#include "engine/tween/tween_system.h"
#include "engine/ui/image.h"
#include "game/services_calls.h"

namespace {

engine::LoopType Loop(bool yoyo) { return yoyo ? engine::LoopType::Yoyo : engine::LoopType::Restart; }

engine::Vec3 AxisVector(Axis a) {
  switch (a) {
    case Axis::X: return {1, 0, 0};
    case Axis::Z: return {0, 0, 1};
    case Axis::Y: break;
  }
  // Axis::Y breaks out to this return, which also serves a value outside the enum.
  return {0, 1, 0};
}

// One run through the gradient over `duration`, ease Flash, looping for ever;
// `target` carries the tween (kill it through the target), `get` / `set` the colour.
void BlinkThrough(engine::World& world, const engine::Object* target, const ColorGradient& g, float duration,
                  bool yoyo, std::function<engine::Color()> get, std::function<void(const engine::Color&)> set) {
  // An empty gradient starts no tween at all, so the colour stays untouched.
  if (g.Empty()) return;
  // Read once, before the tween exists, so each pass blends from this same colour and not from
  // whatever the previous pass left. The gradient is captured by copy too, so editing it does not
  // alter a running blink.
  const engine::Color start = get();
  world.GetSystem<engine::TweenSystem>()
      .DoVirtualFloat(0.0f, 1.0f, duration, [g, start, set](float t) { set(g.Evaluate(t, start)); })
      .SetTarget(target)
      .SetEase(engine::Ease::Flash)
      .SetLoops(engine::kInfiniteLoops, Loop(yoyo));
}

}  // namespace

// ---- BounceScale ----

void BounceScale::OnEnable() {
  engine::Transform& t = GetTransform();
  // Must be read before the scale is lowered: OnDisable returns to this value, and the next
  // OnEnable measures from it again.
  _initScale = t.LocalScale();
  const engine::Vec3 low = _initScale - engine::Vec3(_delta);
  t.SetLocalScale(low);
  // The tween covers twice _delta from the low end, which puts the resting scale in the middle: 1
  // with a _delta of 0.1 runs from 0.9 to 1.1.
  engine::DoScale(t, low + engine::Vec3(2.0f * _delta), _duration)
      .SetEase(engine::Ease::InOutQuad)
      .SetLoops(engine::kInfiniteLoops, Loop(_isYoyo));
}

void BounceScale::OnDisable() {
  // The tween is killed before the scale is put back, so that it cannot write over the restored
  // value.
  engine::KillTweens(GetTransform());
  GetTransform().SetLocalScale(_initScale);
}

// ---- BounceTranslate ----

void BounceTranslate::OnEnable() {
  engine::Transform& t = GetTransform();
  // Saved before the shift to the low end, since this is the position OnDisable restores.
  _initPos = t.LocalPosition();
  const engine::Vec3 dir = _axis == Axis::X ? t.Right() : _axis == Axis::Z ? t.Forward() : t.Up();
  const engine::Vec3 low = _initPos - dir * _delta;
  t.SetLocalPosition(low);
  // The enum's values double as component indices of the vector, so X, Y and Z must stay 0, 1 and
  // 2.
  const int i = static_cast<int>(_axis);
  const float to = low[i] + 2.0f * _delta;
  engine::TweenHandle h = _axis == Axis::X   ? engine::DoLocalMoveX(t, to, _duration)
                          : _axis == Axis::Z ? engine::DoLocalMoveZ(t, to, _duration)
                                             : engine::DoLocalMoveY(t, to, _duration);
  h.SetEase(engine::Ease::InOutQuad).SetLoops(engine::kInfiniteLoops, Loop(_isYoyo));
}

void BounceTranslate::OnDisable() {
  engine::KillTweens(GetTransform());
  GetTransform().SetLocalPosition(_initPos);
}

// ---- ColorBlink ----

void ColorBlink::OnEnable() {
  engine::Image* img = _img.Get();
  if (!img) {
    engine::log::Error(Owner().Name() + ": ColorBlink._img is not set");
    return;
  }
  engine::Ref<engine::Image> ref(img);
  // The image is the tween's target, which is how OnDisable finds the tween to kill.
  BlinkThrough(GetWorld(), img, _g, _duration, _isYoyo, [ref] { return ref->color; },
               [ref](const engine::Color& c) { ref->color = c; });
}

void ColorBlink::OnDisable() {
  if (engine::Image* img = _img.Get()) GetWorld().GetSystem<engine::TweenSystem>().Kill(img);
}

// ---- ColorBlinkMat ----

void ColorBlinkMat::Awake() {
  QVBehaviour::Awake();
  if (engine::SceneObject* parent = Owner().Parent()) {
    // The blinker's own shapes (a glow, say) are not the model.
    for (engine::MeshRenderer* r : parent->GetComponentsInChildren<engine::MeshRenderer>(true)) {
      if (&r->Owner() == &Owner() || r->Owner().IsChildOf(Owner())) continue;
      _renderer = r;
      break;
    }
  }
  if (engine::MeshRenderer* first = _renderer.Get()) {
    // A renderer with sub-meshes is the whole model; shapes of one each are
    // the model with their siblings.
    if (!first->parts.empty()) {
      _model.emplace_back(first);
    } else {
      // The model's root can be the blinker's own parent, so the blinker and its shapes have to be
      // filtered out a second time in this search. A renderer without a parent serves as its own
      // root.
      engine::SceneObject* model = first->Owner().Parent() ? first->Owner().Parent() : &first->Owner();
      for (engine::MeshRenderer* r : model->GetComponentsInChildren<engine::MeshRenderer>(true))
        if (r->Owner().IsChildOf(*model) || &r->Owner() == model)
          if (&r->Owner() != &Owner() && !r->Owner().IsChildOf(Owner())) _model.emplace_back(r);
    }
  }
  // The blink starts only when something switches it on.
  Owner().SetActive(false);
}

void ColorBlinkMat::OnEnable() {
  engine::MeshRenderer* first = _renderer.Get();
  if (!first) return;
  _savedColor = first->GetColor();
  _savedColors.clear();
  for (auto& r : _model) {
    // An entry is added even for a renderer that is gone, because OnDisable pairs _savedColors
    // with _model by index and a gap would shift the colours that follow.
    SavedColors& saved = _savedColors.emplace_back();
    if (engine::MeshRenderer* m = r.Get()) {
      saved.color = m->GetColor();
      for (const engine::MeshPart& p : m->parts) saved.parts.push_back(p.color);
    }
  }
  // The setter owns a copy of the list, so the running tween does not depend on this component's
  // vector, and renderers that have gone are skipped through their Refs.
  std::vector<engine::Ref<engine::MeshRenderer>> model = _model;
  // The first renderer supplies the starting colour for the whole model and is also the tween's
  // target, so OnDisable has to kill through that same renderer.
  BlinkThrough(GetWorld(), first, _g, _duration, _isYoyo, [first = _renderer] { return first->GetColor(); },
               [model](const engine::Color& c) {
                 for (auto& r : model)
                   if (engine::MeshRenderer* m = r.Get()) {
                     m->SetColor(c);
                     // Parts without ownColor are left alone here, and the restore in OnDisable
                     // skips them in the same way.
                     for (engine::MeshPart& p : m->parts)
                       if (p.ownColor) p.color = c;
                   }
               });
}

void ColorBlinkMat::OnDisable() {
  engine::MeshRenderer* first = _renderer.Get();
  if (!first) return;
  // Comes before the restore, so that the tween cannot paint over the colours put back below.
  GetWorld().GetSystem<engine::TweenSystem>().Kill(first);
  for (size_t i = 0; i < _model.size() && i < _savedColors.size(); ++i) {
    engine::MeshRenderer* m = _model[i].Get();
    if (!m) continue;
    m->SetColor(_savedColors[i].color);
    // Stops at the shorter of the two lists, in case the mesh has gained or lost parts since its
    // colours were saved.
    for (size_t k = 0; k < m->parts.size() && k < _savedColors[i].parts.size(); ++k)
      if (m->parts[k].ownColor) m->parts[k].color = _savedColors[i].parts[k];
  }
  first->SetColor(_savedColor);
}

// ---- Rotate ----

void Rotate::Start() {
  if (_onStartRotate) StartRotate();
}

void Rotate::StartRotate() {
  // A relative turn of 360 degrees ends in the orientation it began with, so the restarting loop
  // joins up without a jump.
  engine::DoRotate(GetTransform(), AxisVector(_axis) * 360.0f, _rotateRate, engine::RotateMode::WorldAxisAdd)
      .SetLoops(engine::kInfiniteLoops, engine::LoopType::Restart)
      .SetEase(engine::Ease::Flash);
}

// Leaves the object at the angle it has reached; no starting rotation is remembered.
void Rotate::StopRotate() { engine::KillTweens(GetTransform()); }

// ---- ScaleOnSpawn, ImageSwitch ----

void ScaleOnSpawn::Scale() { GetTransform().SetLocalScale(engine::Vec3(scale)); }

void ImageSwitch::SwitchImage(int id) {
  if (id < 0 || id >= static_cast<int>(_sprites.size())) return;
  if (engine::Image* img = _img.Get()) img->sprite = _sprites[static_cast<size_t>(id)];
}

// ---- LookAtPlayer ----

void LookAtPlayer::Update() {
  // The camera is looked up on each frame, so it may appear or be replaced later. Until there is
  // one, the rotation stays as it is.
  Cam* c = cam();
  engine::Camera* camera = c ? c->qvCamera.Get() : nullptr;
  if (!camera) return;
  // Uses the camera's direction and not its position, so all objects with this effect face the
  // same way wherever they stand.
  GetTransform().SetRotation(engine::LookRotation(-camera->GetTransform().Forward()));
}

// ---- CustomGravity ----

void CustomGravity::Awake() {
  QVBehaviour::Awake();
  _rb = Owner().GetComponent<engine::Rigidbody>();
  if (!_rb) engine::log::Error(Owner().Name() + ": CustomGravity needs a Rigidbody on its object");
}

void CustomGravity::FixedUpdate() {
  engine::Rigidbody* rb = _rb.Get();
  // The kinematic flag is read at each step, so the extra pull pauses and resumes as the body
  // changes mode. A missing body was already reported in Awake and is passed over quietly here.
  if (!rb || rb->isKinematic) return;
  rb->AddForce(engine::Vec3(0, -_gravityForce, 0), engine::ForceMode::Acceleration);
}

// ---- DestroyIfNotAB ----

void DestroyIfNotAB::Awake() {
  QVBehaviour::Awake();
  // With _destroyIfAB false the object stays only for players in the sample; with true it stays
  // only for those outside it.
  if (game_services::IsPlayerSample(_nameMandatoryAB) == _destroyIfAB) GetWorld().Destroy(&Owner());
}

// ---- TextureTiler ----

void TextureTiler::Start() {
  engine::MeshRenderer* r = Owner().GetComponent<engine::MeshRenderer>();
  if (!r) {
    engine::log::Error(Owner().Name() + ": TextureTiler needs a MeshRenderer on its object");
    return;
  }
  const engine::Vec3 s = GetTransform().LocalScale();
  // Scale (4, 1, 10) with multiplier (1, 0.5) gives a tiling of (4, 5). It is computed once, so
  // scaling the object later does not change it.
  r->textureScale = engine::Vec2(s.x * tileMultiplier.x, s.z * tileMultiplier.y);
}

// ---- ColorChanger ----

void ColorChanger::ChangeColor(engine::MeshRenderer* m, const engine::Color& color, float transitionTime,
                               float duration) {
  if (!m) return;
  // The colour at the moment of the call, which is what the restore returns to, even if another
  // tween is halfway through changing it.
  const engine::Color c0 = m->GetColor();
  const engine::Color target{color.r, color.g, color.b, c0.a};
  engine::Ref<engine::MeshRenderer> ref(m);
  engine::Ref<ColorChanger> self(this);
  // Runs once the new colour is reached, so the hold is counted from there: transitionTime 0.2 and
  // duration 1 give 0.2 s to the colour, 1 s of hold and 0.4 s back. The way back passes a
  // duration of -1, which stops at the first test and ends the chain.
  auto restoreLater = [self, ref, c0, transitionTime, duration] {
    if (duration <= 0.0f) return;
    ColorChanger* s = self.Get();
    if (!s) return;
    s->InvokeCallback(duration, [self, ref, c0, transitionTime] {
      if (ColorChanger* again = self.Get()) again->ChangeColor(ref.Get(), c0, transitionTime * 2.0f, -1.0f);
    });
  };
  if (transitionTime != 0.0f) {
    GetWorld()
        .GetSystem<engine::TweenSystem>()
        .To<engine::Color>(
            m, [ref] { return ref->GetColor(); }, [ref](const engine::Color& c) { ref->SetColor(c); }, target,
            transitionTime)
        .OnComplete(restoreLater);
    return;
  }
  // Without a transition the restore is scheduled at once, and since twice 0 is still 0, the old
  // colour also returns in a single step.
  m->SetColor(target);
  restoreLater();
}

void ColorChanger::ChangeColors(engine::MeshRenderer* targetRenderer, const engine::Color& color,
                                float transitionTime, float duration) {
  // One material per renderer here, so the renderer's own instance is the array.
  ChangeColor(targetRenderer, color, transitionTime, duration);
}

void ColorChanger::ChangeColorRec(const engine::Color& color, float transitionTime, float duration) {
  ChangeColorRecFrom(&GetTransform(), color, transitionTime, duration);
}

void ColorChanger::ChangeColorRecFrom(engine::Transform* t, const engine::Color& color, float transitionTime,
                                      float duration) {
  if (!t) return;
  // Each renderer gets its own call and so its own remembered colour, which lets a model of
  // several colours return to all of them.
  for (engine::MeshRenderer* r : t->Owner().GetComponentsInChildren<engine::MeshRenderer>())
    ChangeColors(r, color, transitionTime, duration);
}

void ColorChanger::SetMatRec(engine::Transform* t, const engine::MeshRenderer& m) {
  if (!t) return;
  for (engine::MeshRenderer* r : t->Owner().GetComponentsInChildren<engine::MeshRenderer>()) {
    // Values are copied at once, without a transition or a restore, and later changes to m are not
    // followed. The colours of a renderer's parts are not written here.
    r->SetColor(m.GetColor());
    r->textureScale = m.textureScale;
    r->textureOffset = m.textureOffset;
  }
}
