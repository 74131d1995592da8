/*
 * Works out the pose a virtual camera wants and moves its stored pose there. The desired pose
 * comes from the follow and look-at targets, or from the camera's own transform without them.
 * SnapToTarget takes it at once, while UpdateState damps the position but not the rotation.
 * _hasState tells whether the stored pose is a usable starting point for damping.
 */
#include "engine/camera_rig/virtual_camera.h"

#include <cmath>

#include "engine/scene/scene_object.h"

namespace engine {

namespace {
// Shared by all virtual cameras and only counted up, so a later enable gets a higher serial.
long g_enableSerial = 0;

float Damp(float current, float target, float lag, float dt) {
  if (lag <= 0.0f || dt <= 0.0f) return lag <= 0.0f ? target : current;
  // Exponential approach: after `lag` seconds about 99 % of the gap is closed.
  const float k = 1.0f - std::exp(-4.6f * dt / lag);
  // With lag 0.5 and dt 0.1, k is 1 - exp(-0.92), about 0.6. For a resting target, two half steps
  // land where one full step does.
  return current + (target - current) * k;
}
}  // namespace

void VirtualCamera::Awake() {
  _position = GetTransform().Position();
  _rotation = GetTransform().Rotation();
}

void VirtualCamera::OnEnable() {
  _enabledSerial = ++g_enableSerial;
  _hasState = false;  // a camera that comes live again starts from its target pose
  EnabledList<VirtualCamera>::Enabled(*this, _enabledMark);
}

void VirtualCamera::OnDisable() { EnabledList<VirtualCamera>::Disabled(_enabledMark); }

Quat VirtualCamera::DesiredRotation() const {
  if (aimAtLookAt) {
    if (SceneObject* target = lookAt.Get()) {
      // Aiming from the damped position keeps the target centred while the camera lags behind.
      // Before the first snap that position means nothing, so the desired one is used.
      const Vec3 from = _hasState ? _position : DesiredPosition();
      const Vec3 to = target->GetTransform().Position() + (hasFramingBody ? body.trackedObjectOffset : Vec3(0.0f));
      if (glm::length(to - from) > 1e-4f) return LookRotation(to - from);
    }
  }
  return GetTransform().Rotation();
}

Vec3 VirtualCamera::DesiredPosition() const {
  SceneObject* target = follow.Get();
  if (!hasFramingBody || !target) return GetTransform().Position();
  const Vec3 aim = target->GetTransform().Position() + body.trackedObjectOffset;
  // Uses the transform's rotation, not DesiredRotation, which itself may call this method.
  return aim - Forward(GetTransform().Rotation()) * body.cameraDistance;
}

void VirtualCamera::SnapToTarget() {
  // Position comes first: once _hasState is set, DesiredRotation aims from _position.
  _position = DesiredPosition();
  _rotation = DesiredRotation();
  _hasState = true;
}

void VirtualCamera::UpdateState(float dt) {
  if (!_hasState) {
    SnapToTarget();
    return;
  }
  const Vec3 want = DesiredPosition();
  _position = Vec3(Damp(_position.x, want.x, body.damping.x, dt), Damp(_position.y, want.y, body.damping.y, dt),
                   Damp(_position.z, want.z, body.damping.z, dt));
  _rotation = DesiredRotation();
}

}  // namespace engine
