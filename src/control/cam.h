#pragma once
// Cam: drives the view through a selection camera (home screen) and a game camera
// (play) of the virtual-camera rig; zooms out as the player's herd grows and hides
// the building in the line of sight.
#include "foundation/qv_behaviour.h"
#include "game/layers.h"
#include "game/states.h"

namespace engine {
class Camera;
class VirtualCamera;
class ImpulseSource;
struct FramingBody;
class Transform;
}  // namespace engine

class Cam : public QVBehaviour {
 public:
  static constexpr int BUILDING_LAYER = Layers::BUILDINGS;

  engine::Ref<engine::Camera> qvCamera;
  engine::Ref<engine::VirtualCamera> gameCam;
  engine::Ref<engine::VirtualCamera> selectCam;

  float PowerDezoom() const { return _powerDezoom; }
  void PowerDezoom(float v) { _powerDezoom = v; }
  engine::SceneObject* CurrentTransparent() const { return currentTransparent.Get(); }

  void SetTarget(engine::Transform* t);
  void SetFollow(engine::Transform* t);
  void SetDistance(float dist);
  void Shake(float force);
  void CheckBuildings();
  void CheckDezoom();
  engine::ImpulseSource* Impulse() const { return impulse.Get(); }

  // The game camera's distance for a herd of `followerCount` members: 2 m more
  // for every full 20 of (multiplier x count), plus the powers' extra.
  static float DezoomDistance(float crowdMultiplier, int followerCount, float powerDezoom);

 protected:
  void Awake() override;
  void Update() override;

 private:
  void OnStateChange(States state);
  // Until the character selection picks a target, frame the player's character.
  void TargetPlayerWhenUnset();
  engine::Ref<engine::SceneObject> currentTransparent;
  engine::Ref<engine::ImpulseSource> impulse;
  float _powerDezoom = 0;
};
