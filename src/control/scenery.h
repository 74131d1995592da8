#pragma once
// Scenery that reacts to the camera and the dinosaurs: buildings that can be hidden
// and parked cars that burst when a dinosaur runs into them.
#include <vector>

#include "engine/data/field_traits.h"
#include "foundation/qv_behaviour.h"
#include "game/layers.h"

namespace engine {
class MeshRenderer;
class Rigidbody;
struct Collision;
}  // namespace engine

class Building : public QVBehaviour {
 public:
  const std::vector<engine::Ref<engine::MeshRenderer>>& Meshes() const { return _meshes; }
  bool IsTransparent() const { return _isTransparent; }
  void SetTransparency(bool value);

 protected:
  void Awake() override;

 private:
  std::vector<engine::Ref<engine::MeshRenderer>> _meshes;
  bool _isTransparent = false;
};

class DestuctibleCar : public QVBehaviour {
 public:
  static constexpr int CRUSH_LAYER_A = Layers::LEADERS;
  static constexpr int CRUSH_LAYER_B = Layers::FOLLOWERS;
  // Game seconds after the burst at which the pieces stop moving at the
  // latest (each stops as soon as it rests). [Units: s]
  static constexpr float DEBRIS_SETTLE_SECONDS = 4.0f;

  engine::TemplateRef<engine::SceneObject> fx;
  engine::TemplateRef<engine::SceneObject> fracture;

  void Destroyable();

 protected:
  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  void Hit(engine::SceneObject& other);
  static void SettleWhenAtRest(engine::Rigidbody& rb);
  bool _burst = false;
};
