/*
 * Drives the real camera from the virtual ones. ManualUpdate picks the live virtual camera,
 * advances its state, blends from an older pose while a switch is under way, adds the impulse
 * displacement and writes the result to this object's transform and Camera. The transform is both
 * output and memory: a switch blends from whatever pose it holds at that moment.
 */
#include "engine/camera_rig/camera_brain.h"

#include <algorithm>

#include "engine/camera_rig/impulse_source.h"
#include "engine/camera_rig/virtual_camera.h"
#include "engine/data/component_registry.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace engine {

namespace {
// Returns null when no virtual camera is enabled. With priorities 10, 20, 20 and serials 3, 1, 2
// the third wins: priority counts first, then the later serial.
VirtualCamera* PickLive(const World& world) {
  VirtualCamera* best = nullptr;
  for (VirtualCamera* vc : EnabledList<VirtualCamera>::Of(world)) {
    if (!best || vc->priority > best->priority ||
        (vc->priority == best->priority && vc->EnabledSerial() > best->EnabledSerial()))
      best = vc;
  }
  return best;
}

// Expects t in [0, 1]. The slope is zero at both ends, so a blend starts and stops gently.
float SmoothStep(float t) { return t * t * (3.0f - 2.0f * t); }
}  // namespace

void CameraBrain::LateUpdate() { ManualUpdate(GetWorld().GetTime().DeltaTime()); }

void CameraBrain::ManualUpdate(float dt) {
  Transform& t = GetTransform();
  VirtualCamera* live = PickLive(GetWorld());
  if (live != _live.Get()) {
    // A change of live camera blends from where the real camera is now.
    if (_hasPose && live && blendTime > 0.0f) {
      // A switch during a blend starts again from the half-blended pose, so the picture does not
      // jump.
      _blendFromPosition = t.Position();
      _blendFromRotation = t.Rotation();
      _blendElapsed = 0.0f;
      _blending = true;
    }
    _live = live;
    // Starts the new camera at its target, so that its own damping lag is not added to the blend.
    if (live) live->SnapToTarget();
  }
  // The real camera stays where it was left, and its pose remains available as the start of a
  // later blend.
  if (!live) return;
  live->UpdateState(dt);
  Vec3 pos = live->State();
  Quat rot = live->StateRotation();
  if (_blending) {
    _blendElapsed += dt;
    // With blendTime 0.8 and 0.2 s elapsed, t is 0.25 and k is 0.0625 * 2.5, about 0.16.
    const float k = SmoothStep(std::clamp(_blendElapsed / blendTime, 0.0f, 1.0f));
    pos = glm::mix(_blendFromPosition, pos, k);
    rot = glm::slerp(_blendFromRotation, rot, k);
    if (k >= 1.0f) _blending = false;
  }
  // Shake goes on after the blend and never into the virtual camera's state, so damping does not
  // react to it.
  t.SetPosition(pos + ImpulseSource::Displacement(GetWorld(), GetWorld().GetTime().GameTime()));
  t.SetRotation(rot);
  _hasPose = true;
  if (Camera* cam = Owner().GetComponent<Camera>()) {
    cam->fieldOfView = live->fieldOfView;
    cam->nearClipPlane = live->nearClipPlane;
    cam->farClipPlane = live->farClipPlane;
  }
}

void RegisterCameraRigComponents() {
  auto& r = ComponentRegistry::Instance();
  r.Register<CameraBrain>("CameraBrain").Field("blendTime", &CameraBrain::blendTime).Order(CameraBrain::EXECUTION_ORDER);
  r.Register<VirtualCamera>("VirtualCamera")
      .Field("priority", &VirtualCamera::priority)
      .Field("hasFramingBody", &VirtualCamera::hasFramingBody)
      .Field("body", &VirtualCamera::body)
      .Field("aimAtLookAt", &VirtualCamera::aimAtLookAt)
      .Field("fieldOfView", &VirtualCamera::fieldOfView)
      .Field("nearClipPlane", &VirtualCamera::nearClipPlane)
      .Field("farClipPlane", &VirtualCamera::farClipPlane)
      .Field("follow", &VirtualCamera::follow)
      .Field("lookAt", &VirtualCamera::lookAt);
  r.Register<ImpulseSource>("ImpulseSource")
      .Field("amplitudeGain", &ImpulseSource::amplitudeGain)
      .Field("frequency", &ImpulseSource::frequency)
      .Field("duration", &ImpulseSource::duration);
}

}  // namespace engine
