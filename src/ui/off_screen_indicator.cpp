/*
 * Keeps a marker on screen for the tracked targets. Enabling or disabling a Target raises a static
 * event that adds it to or removes it from the manager's list, so the manager must have subscribed
 * in Awake before a target is enabled. Every LateUpdate projects the listed targets, picks a box
 * or an arrow, borrows a widget from the matching pool and places it. The target holds on to its
 * widget between frames, and the widget's own active flag doubles as the pool's record of what is
 * in use.
 */
#include "ui/off_screen_indicator.h"

#include <cmath>
#include <cstdio>

#include "control/cam.h"
#include "engine/core/log.h"
#include "engine/data/template.h"
#include "engine/input/screen.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/image.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/widget.h"

// ---- Indicator ----

void Indicator::Awake() {
  indicatorImage = Owner().GetComponent<engine::Image>();
  distanceText = Owner().GetComponentInChildren<engine::RichText>(true);
}

bool Indicator::Active() const { return Owner().ActiveInHierarchy(); }

// Also takes or releases the marker: GetPooledObject treats an inactive widget as free to hand
// out.
void Indicator::Activate(bool value) { Owner().SetActive(value); }

void Indicator::SetImageColor(const engine::Color& color) {
  if (engine::Image* img = indicatorImage.Get()) img->color = color;
}

void Indicator::SetText(float value) {
  engine::RichText* label = distanceText.Get();
  if (!label) return;
  // Written as a negated test so that NaN clears the label too, which `value < 0` would let
  // through.
  if (!(value >= 0.0f)) {
    label->text.clear();
    return;
  }
  char buffer[48];
  // The floor comes first because "%.0f" rounds: 12.7 would print as "13" instead of "12". The
  // largest float has 39 digits, so 48 bytes are enough.
  std::snprintf(buffer, sizeof buffer, "%.0f", std::floor(value));
  label->text = buffer;
}

void Indicator::SetTextRotation(const engine::Quat& rotation) {
  if (engine::RichText* label = distanceText.Get()) label->GetTransform().SetRotation(rotation);
}

// ---- Target ----

float Target::GetDistanceFromCamera(const engine::Vec3& cameraPosition) const {
  return glm::length(GetTransform().Position() - cameraPosition);
}

void Target::OnEnable() { OffScreenIndicator::TargetStateChanged.Invoke(this, true); }

void Target::OnDisable() { OffScreenIndicator::TargetStateChanged.Invoke(this, false); }

// ---- pools ----

void IndicatorObjectPool::Start() {
  // Fills the pool ahead of use. A request that comes before this still works if the pool may
  // grow.
  for (int i = 0; i < pooledAmount; ++i) CreateOne();
}

Indicator* IndicatorObjectPool::CreateOne() {
  if (!pooledObject.tpl) {
    engine::log::Error(Owner().Name() + ": the pool has no pooledObject template");
    return nullptr;
  }
  std::string error;
  engine::InstantiateOptions options;
  options.parent = &Owner();
  Indicator* made = engine::Instantiate(GetWorld(), pooledObject, options, &error);
  if (!made) {
    engine::log::Error(Owner().Name() + ": cannot create a pooled indicator: " + error);
    return nullptr;
  }
  // Starts inactive, which marks the widget as free; GetIndicator activates it when a target takes
  // it.
  made->Owner().SetActive(false);
  pooledObjects.emplace_back(made);
  return made;
}

Indicator* IndicatorObjectPool::GetPooledObject() {
  // Tests the widget's own flag, not its state in the hierarchy. If a parent is hidden, markers in
  // use are inactive in the hierarchy too, and would otherwise be handed to a second target.
  for (auto& p : pooledObjects)
    if (Indicator* i = p.Get(); i && !i->Owner().ActiveSelf()) return i;
  return willGrow ? CreateOne() : nullptr;
}

void IndicatorObjectPool::DeactivateAllPooledObjects() {
  for (auto& p : pooledObjects)
    if (Indicator* i = p.Get()) i->Activate(false);
}

// ---- OffScreenIndicatorCore ----

engine::Vec3 OffScreenIndicatorCore::GetScreenPosition(const engine::Camera& camera, const engine::Vec3& world,
                                                       const engine::Vec2& screenSize) {
  return camera.WorldToScreenPoint(world, screenSize.x, screenSize.y);
}

bool OffScreenIndicatorCore::IsTargetVisible(const engine::Vec3& s, const engine::Vec2& screenSize) {
  return s.z > 0 && s.x > 0 && s.x < screenSize.x && s.y > 0 && s.y < screenSize.y;
}

void OffScreenIndicatorCore::GetArrowIndicatorPositionAndAngle(engine::Vec3& p, float& angle,
                                                               const engine::Vec3& c, const engine::Vec3& b) {
  // `c` has z 0, so p.z is still the depth and its sign still tells front from behind in the next
  // step.
  p -= c;
  // Behind the camera the projection comes out mirrored through the centre.
  if (p.z < 0) p = -p;
  // Taken after the flip, so the arrow's direction and its position agree for objects behind the
  // camera.
  angle = std::atan2(p.y, p.x);
  const float m = std::tan(angle);
  p.z = 0;
  // Tries the left or right edge first and follows the line's slope to find y. With centre (500,
  // 400) and bounds (450, 360), a target at (1500, 500) gives slope 0.1, offset (450, 45) and the
  // marker at (950, 445).
  p.x = p.x > 0 ? b.x : -b.x;
  p.y = m * p.x;
  // The line leaves through the top or bottom instead, so y is fixed and x follows from the slope.
  // With the same screen, a target at (600, 1400) has slope 10; y would be 4500, so the offset
  // becomes (36, 360) and the marker sits at (536, 760).
  if (p.y > b.y) {
    p = engine::Vec3(b.y / m, b.y, 0);
  } else if (p.y < -b.y) {
    p = engine::Vec3(-b.y / m, -b.y, 0);
  }
  p += c;
}

// ---- OffScreenIndicator ----

void OffScreenIndicator::Awake() {
  QVBehaviour::Awake();
  MeasureScreen();
  _subscription =
      TargetStateChanged.Subscribe(this, [this](Target* t, bool active) { HandleTargetStateChanged(t, active); });
}

void OffScreenIndicator::Start() {
  if (Cam* c = cam()) mainCamera = c->qvCamera;
  if (!mainCamera) engine::log::Warning(Owner().Name() + ": no game camera; the main camera places the markers");
}

void OffScreenIndicator::OnDestroy() {
  QVBehaviour::OnDestroy();
  // The event is static and outlives this object; a subscription left behind would call into a
  // destroyed manager.
  TargetStateChanged.Unsubscribe(_subscription);
}

void OffScreenIndicator::MeasureScreen() {
  const engine::Vec2 size = GetWorld().GetSystem<engine::Screen>().Size();
  // The centre and bounds are recomputed only when the size differs, so a new screenBoundOffset
  // takes effect at the next resize. At 1920 by 1080 and 0.9, the bounds are (864, 486).
  if (size == _measured) return;
  _measured = size;
  screenCentre = engine::Vec3(size.x * 0.5f, size.y * 0.5f, 0);
  screenBounds = screenCentre * screenBoundOffset;
}

void OffScreenIndicator::HandleTargetStateChanged(Target* target, bool active) {
  if (!target) return;
  // Targets of another world (tests run several) are not ours.
  if (&target->GetWorld() != &GetWorld()) return;
  if (active) {
    targets.emplace_back(target);
    return;
  }
  // Gives the marker back to its pool before the target forgets it; otherwise it would stay active
  // and never count as free.
  if (Indicator* i = target->indicator.Get()) i->Activate(false);
  target->indicator.Reset();
  // Sweeps out entries whose target has been destroyed along with this one.
  std::erase_if(targets, [target](const engine::Ref<Target>& t) { return !t || t.Get() == target; });
}

void OffScreenIndicator::LateUpdate() { DrawIndicators(); }

// Returns a marker of the wanted kind, reusing the held one when it matches, which also keeps the
// number written on it. When a target comes on screen, its arrow is released and a box is taken
// instead.
Indicator* OffScreenIndicator::GetIndicator(engine::Ref<Indicator>& held, IndicatorType type) {
  if (Indicator* h = held.Get()) {
    if (h->Type() == type) return h;
    h->Activate(false);
  }
  IndicatorObjectPool* pool = nullptr;
  switch (type) {
    case IndicatorType::BOX: pool = BoxObjectPool::current.Get(); break;
    case IndicatorType::ARROW: pool = ArrowObjectPool::current.Get(); break;
    case IndicatorType::DANGERARROW: pool = ArrowDangerObjectPool::current.Get(); break;
  }
  Indicator* got = pool ? pool->GetPooledObject() : nullptr;
  // Stored even when null, as with a missing pool or a full one that may not grow; the next frame
  // then asks again.
  held = got;
  if (got) {
    // A pooled marker may still carry its last holder's number.
    got->SetText(-1);
    // Must happen before the next target asks, or the pool would hand out the same widget twice in
    // one frame.
    got->Activate(true);
  }
  return got;
}

void OffScreenIndicator::DrawIndicators() {
  MeasureScreen();
  engine::Camera* camera = mainCamera.Get();
  if (!camera) camera = engine::Camera::Main(GetWorld());
  if (!camera) return;
  const engine::Vec3 cameraPosition = camera->GetTransform().Position();
  // A copy: activating a marker may run code that changes the list.
  const std::vector<engine::Ref<Target>> snapshot = targets;
  for (const engine::Ref<Target>& ref : snapshot) {
    Target* target = ref.Get();
    // A target can be destroyed while the loop runs; its reference in the copy is then empty.
    if (!target) continue;
    engine::Vec3 s = OffScreenIndicatorCore::GetScreenPosition(*camera, target->GetTransform().Position(), _measured);
    const bool visible = OffScreenIndicatorCore::IsTargetVisible(s, _measured);
    if (target->NeedDistanceText()) (void)target->GetDistanceFromCamera(cameraPosition);
    Indicator* marker = nullptr;
    if (target->NeedBoxIndicator() && visible) {
      s.z = 0;
      marker = GetIndicator(target->indicator, IndicatorType::BOX);
    } else if (!visible && (target->NeedArrowIndicator() || target->NeedDangerImage())) {
      float angle = 0;
      OffScreenIndicatorCore::GetArrowIndicatorPositionAndAngle(s, angle, screenCentre, screenBounds);
      // A target that asks for both kinds of arrow gets the plain one.
      marker = GetIndicator(target->indicator,
                            target->NeedArrowIndicator() ? IndicatorType::ARROW : IndicatorType::DANGERARROW);
      if (marker) marker->GetTransform().SetRotation(glm::angleAxis(angle, engine::Vec3(0, 0, 1)));
    }
    if (!marker) continue;
    marker->SetImageColor(target->TargetColor());
    if (engine::Widget* w = marker->Owner().GetComponent<engine::Widget>())
      w->SetScreenPosition(engine::Vec2(s.x, s.y));
    // Comes after the marker has been turned, so the number stays upright on a slanted arrow.
    marker->SetTextRotation(engine::kIdentityQuat);
  }
}
