#pragma once
// CameraBrain: sits on the object of the real Camera and, every LateUpdate, puts
// that object where the live virtual camera is (blending over `blendTime` seconds
// when the live camera changes), copies its lens, and adds camera shake.
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/scene/component.h"

namespace engine {

class VirtualCamera;

class CameraBrain : public Component {
 public:
  float blendTime = 0.8f;  // seconds of game time [Limit: >= 0]

  VirtualCamera* Live() const { return _live.Get(); }
  // Runs the brain now (tests and the first frame); LateUpdate calls it.
  void ManualUpdate(float dt);

  static constexpr int EXECUTION_ORDER = 1000;  // after every other LateUpdate

 protected:
  void LateUpdate() override;

 private:
  Ref<VirtualCamera> _live;
  Vec3 _blendFromPosition{0.0f};
  Quat _blendFromRotation = kIdentityQuat;
  float _blendElapsed = 0.0f;
  bool _blending = false;
  bool _hasPose = false;
};

void RegisterCameraRigComponents();

}  // namespace engine
