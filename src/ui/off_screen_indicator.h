#pragma once
// Off-screen indicators: a marker in the screen's UI layer for every tracked
// object, a box over it while it is on screen, an arrow at the screen's edge
// pointing toward it while it is off screen (or a danger arrow, an arrow with
// its own look). Markers take the tracked object's colour and carry a number:
// herd leaders write their crowd count there, the dragon its value.
//
//   Target                 on a tracked object (each leader, the dragon)
//   OffScreenIndicator     one in the scene; places the markers after every frame
//   Indicator              one marker widget, taken from the pool of its kind
//   BoxObjectPool, ArrowObjectPool, ArrowDangerObjectPool   the three pools
//   OffScreenIndicatorCore the screen geometry
//
// Units: screen pixels, origin bottom-left, y up; angles in radians unless named.
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/data/field_traits.h"
#include "engine/scene/component.h"
#include "foundation/qv_behaviour.h"

namespace engine {
class Camera;
class Image;
class RichText;
}  // namespace engine

enum class IndicatorType : int32_t { BOX = 0, ARROW = 1, DANGERARROW = 2 };

class Indicator : public engine::Component {
 public:
  IndicatorType indicatorType = IndicatorType::BOX;
  IndicatorType Type() const { return indicatorType; }

  // Whether the widget's object is active in the hierarchy.
  bool Active() const;
  void Activate(bool value);
  void SetImageColor(const engine::Color& color);
  // The number on the marker: empty below 0, else the whole part ("12").
  void SetText(float value);
  void SetDistanceText(float /*value*/) {}
  void SetTextRotation(const engine::Quat& rotation);

  engine::Image* IndicatorImage() const { return indicatorImage.Get(); }
  engine::RichText* DistanceText() const { return distanceText.Get(); }

 protected:
  void Awake() override;

 private:
  engine::Ref<engine::Image> indicatorImage;   // on the widget's own object
  engine::Ref<engine::RichText> distanceText;  // the first among its children
};

class Target : public engine::Component {
 public:
  engine::Color targetColor{1, 0, 0, 1};
  bool needBoxIndicator = true;
  bool needArrowIndicator = true;
  bool needDistanceText = true;
  bool needDangerImage = false;
  // The marker this target holds now, or none.
  engine::Ref<Indicator> indicator;

  engine::Color TargetColor() const { return targetColor; }
  void TargetColor(const engine::Color& c) { targetColor = c; }
  bool NeedBoxIndicator() const { return needBoxIndicator; }
  bool NeedArrowIndicator() const { return needArrowIndicator; }
  bool NeedDistanceText() const { return needDistanceText; }
  bool NeedDangerImage() const { return needDangerImage; }

  float GetDistanceFromCamera(const engine::Vec3& cameraPosition) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// A pool of marker widgets of one kind, created under the pool's object. A
// widget is free while its object is inactive. The three kinds below differ
// only in their class-wide `current`.
class IndicatorObjectPool : public engine::Component {
 public:
  engine::TemplateRef<Indicator> pooledObject;
  int32_t pooledAmount = 1;
  bool willGrow = true;
  std::vector<engine::Ref<Indicator>> pooledObjects;

  // The first free widget; when all are in use, a new one if the pool may grow,
  // else none.
  Indicator* GetPooledObject();
  void DeactivateAllPooledObjects();

 protected:
  void Start() override;

 private:
  Indicator* CreateOne();
};

class BoxObjectPool : public IndicatorObjectPool {
 public:
  static inline engine::Ref<BoxObjectPool> current;

 protected:
  void Awake() override { current = this; }
};

class ArrowObjectPool : public IndicatorObjectPool {
 public:
  static inline engine::Ref<ArrowObjectPool> current;

 protected:
  void Awake() override { current = this; }
};

class ArrowDangerObjectPool : public IndicatorObjectPool {
 public:
  static inline engine::Ref<ArrowDangerObjectPool> current;

 protected:
  void Awake() override { current = this; }
};

struct OffScreenIndicatorCore {
  // The camera's projection: x, y in pixels from the bottom-left, z the depth in
  // front of the camera (negative behind it).
  static engine::Vec3 GetScreenPosition(const engine::Camera& camera, const engine::Vec3& world,
                                        const engine::Vec2& screenSize);
  // In front of the camera and strictly inside the screen.
  static bool IsTargetVisible(const engine::Vec3& screen, const engine::Vec2& screenSize);
  // Moves `screen` onto the rectangle of half-size `bounds` around `centre`, on
  // the line from the centre toward the object (mirrored through the centre
  // when it is behind the camera), and sets `angle` to that line's direction.
  static void GetArrowIndicatorPositionAndAngle(engine::Vec3& screen, float& angle, const engine::Vec3& centre,
                                                const engine::Vec3& bounds);
};

class OffScreenIndicator : public QVBehaviour {
 public:
  // Runs after the camera brain, so markers follow this frame's view.
  static constexpr int EXECUTION_ORDER = 1100;

  float screenBoundOffset = 0.9f;  // share of the half-screen inside which arrows stay [Limit: 0..1]
  engine::Ref<engine::Camera> mainCamera;
  engine::Vec3 screenCentre{0.0f};
  engine::Vec3 screenBounds{0.0f};
  std::vector<engine::Ref<Target>> targets;

  // Raised by a target when it becomes active (true) or inactive (false).
  static inline engine::Event<Target*, bool> TargetStateChanged;

  void DrawIndicators();

 protected:
  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  void HandleTargetStateChanged(Target* target, bool active);
  // Measures the screen again: a window can be resized while a level runs.
  void MeasureScreen();
  Indicator* GetIndicator(engine::Ref<Indicator>& held, IndicatorType type);
  engine::Vec2 _measured{0.0f};
  engine::SubscriptionId _subscription = 0;
};
