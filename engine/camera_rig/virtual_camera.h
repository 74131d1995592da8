#pragma once
// VirtualCamera: a camera placement the rig can make live. The CameraBrain on the
// real camera copies the live virtual camera's pose and lens every frame.
//
// The body stage places the camera: with a FramingBody it stands `cameraDistance`
// metres behind the followed target along its own forward axis (so the target
// sits at the screen centre), offset by `trackedObjectOffset`, and catches up
// with `damping` seconds of lag. The aim keeps the virtual camera's own rotation
// unless `aimAtLookAt` is set, then it turns toward the look-at target.
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/data/field_traits.h"
#include "engine/scene/component.h"
#include "engine/scene/enabled_list.h"

namespace engine {

class SceneObject;

// The framing body stage of a virtual camera.
struct FramingBody {
  float cameraDistance = 10.0f;       // metres [Limit: >= 0]
  Vec3 trackedObjectOffset{0.0f};     // metres, world axes, added to the target position
  Vec3 damping{0.5f, 0.5f, 0.5f};     // seconds of lag per world axis (0: none)
};

// Templates write a framing body as {"cameraDistance": 20, "trackedObjectOffset": [0, 1, 0],
// "damping": [0.5, 0.5, 0.5]}; absent keys keep their defaults.
template <>
struct FieldTraits<FramingBody> {
  static std::string Kind() { return "framing body {cameraDistance, trackedObjectOffset, damping}"; }
  static bool Read(const nlohmann::json& j, FramingBody& out, FieldContext& ctx, std::string& error) {
    if (!j.is_object()) return error = "expected an object", false;
    FramingBody b = out;
    for (auto it = j.begin(); it != j.end(); ++it) {
      std::string inner;
      bool ok = true;
      if (it.key() == "cameraDistance") {
        ok = FieldTraits<float>::Read(*it, b.cameraDistance, ctx, inner);
      } else if (it.key() == "trackedObjectOffset") {
        ok = FieldTraits<Vec3>::Read(*it, b.trackedObjectOffset, ctx, inner);
      } else if (it.key() == "damping") {
        ok = FieldTraits<Vec3>::Read(*it, b.damping, ctx, inner);
      } else {
        return error = "unknown key '" + it.key() + "' of a framing body", false;
      }
      if (!ok) return error = it.key() + ": " + inner, false;
    }
    out = b;
    return true;
  }
};

class VirtualCamera : public Component {
 public:
  // Higher wins; among equals the most recently enabled is live.
  int priority = 10;
  bool hasFramingBody = true;
  FramingBody body;
  bool aimAtLookAt = false;
  // Lens.
  float fieldOfView = 50.0f;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;

  Ref<SceneObject> follow;
  Ref<SceneObject> lookAt;

  // The framing body stage, or null when this camera has another body.
  FramingBody* GetFramingBody() { return hasFramingBody ? &body : nullptr; }

  // The pose this camera wants this frame (updated by the brain, which owns the damping).
  Vec3 State() const { return _position; }
  Quat StateRotation() const { return _rotation; }
  // Moves the virtual camera's pose one frame toward its target (dt seconds).
  void UpdateState(float dt);
  // Jumps to the target pose, without damping (the first frame, or after a cut).
  void SnapToTarget();
  long EnabledSerial() const { return _enabledSerial; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  Vec3 DesiredPosition() const;
  Quat DesiredRotation() const;
  Vec3 _position{0.0f};
  Quat _rotation = kIdentityQuat;
  bool _hasState = false;
  long _enabledSerial = 0;
  EnabledMark _enabledMark;
};

}  // namespace engine
