#pragma once
// Small visual effects designers put on scene objects and UI elements: pulse,
// bob, blink, spin, face the camera, fall faster, tile a texture, vanish for one
// arm of an A/B test, recolour a whole model.
//
// The tweening ones start when their object becomes active and, when it becomes
// inactive, kill their tweens and put back what they remembered, so an object
// can be switched off and on again without drift. Every loop below is infinite;
// `_isYoyo` picks yoyo (there and back) over restart.
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "foundation/qv_behaviour.h"
#include "ui/color_gradient.h"

namespace engine {
class Image;
class MeshRenderer;
class Rigidbody;
class Transform;
}  // namespace engine

enum class Axis : int32_t { X = 0, Y = 1, Z = 2 };

// Pulses the local scale between s - _delta and s + _delta on every axis.
class BounceScale : public QVBehaviour {
 public:
  float _delta = 0.1f;
  float _duration = 1.0f;  // seconds one way
  bool _isYoyo = true;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Vec3 _initScale{1.0f};
};

// Bobs the local position by ±_delta along the object's own right, up or forward.
class BounceTranslate : public QVBehaviour {
 public:
  Axis _axis = Axis::Y;
  float _delta = 0.1f;     // metres (canvas units on a widget)
  float _duration = 1.0f;  // seconds one way
  bool _isYoyo = true;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Vec3 _initPos{0.0f};
};

// Runs an image's colour through a gradient, ease Flash. Deactivation stops it
// where it is (the colour is not put back).
class ColorBlink : public QVBehaviour {
 public:
  engine::Ref<engine::Image> _img;
  ColorGradient _g;
  float _duration = 1.0f;  // seconds for the whole gradient
  bool _isYoyo = true;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// Runs a model's colour through a gradient while its own object is active (the
// leader switches it on while invincible). The model is the first mesh renderer
// under the blinker's parent: with its sub-meshes, or (a model of one shape per
// object) with the renderers beside it. Every part blinks, eyes included.
class ColorBlinkMat : public QVBehaviour {
 public:
  ColorGradient _g;
  float _duration = 1.0f;
  bool _isYoyo = true;

  engine::MeshRenderer* Renderer() const { return _renderer.Get(); }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Ref<engine::MeshRenderer> _renderer;
  engine::Color _savedColor;
  // The whole model, and each renderer's and part's own colour, restored on deactivation.
  std::vector<engine::Ref<engine::MeshRenderer>> _model;
  struct SavedColors {
    engine::Color color;
    std::vector<engine::Color> parts;
  };
  std::vector<SavedColors> _savedColors;
};

// Spins about a world axis, one turn per _rotateRate seconds, from StartRotate().
class Rotate : public QVBehaviour {
 public:
  Axis _axis = Axis::Y;
  float _rotateRate = 2.0f;  // seconds per turn
  bool _onStartRotate = false;

  void StartRotate();
  void StopRotate();

 protected:
  void Start() override;
};

class ScaleOnSpawn : public QVBehaviour {
 public:
  float scale = 0.5f;
  void Scale();
};

class ImageSwitch : public QVBehaviour {
 public:
  engine::Ref<engine::Image> _img;
  std::vector<std::string> _sprites;
  // Shows _sprites[id]; an id outside the list (negative included) changes nothing.
  void SwitchImage(int id);
};

// Faces the game camera: forward is the opposite of the camera's forward.
class LookAtPlayer : public QVBehaviour {
 protected:
  void Update() override;
};

// Extra downward acceleration on a non-kinematic body, whatever its mass.
class CustomGravity : public QVBehaviour {
 public:
  float _gravityForce = 5.0f;  // m/s^2
  float Gravity() const { return _gravityForce; }

 protected:
  void Awake() override;
  void FixedUpdate() override;

 private:
  engine::Ref<engine::Rigidbody> _rb;
};

// Keeps its object for one side of an A/B sample only: destroyed at creation
// when IsPlayerSample(_nameMandatoryAB) equals _destroyIfAB.
class DestroyIfNotAB : public QVBehaviour {
 public:
  std::string _nameMandatoryAB;
  bool _destroyIfAB = false;

 protected:
  void Awake() override;
};

// Tiles the stripe texture of its mesh by the object's ground size (x and z scale).
class TextureTiler : public engine::Component {
 public:
  engine::Vec2 tileMultiplier{1.0f, 1.0f};

 protected:
  void Start() override;
};

// Which part of a model its object stands for; a marker only.
class Pivot : public engine::Component {
 public:
  enum class TypePivot : int32_t { HEAD = 0, TAIL = 1, BODY = 2, NONE = 3 };
  TypePivot currentPivot = TypePivot::HEAD;
};

// Recolours renderers for a while, from scene events and animations. A mesh
// renderer's colour is its material here.
class ColorChanger : public QVBehaviour {
 public:
  // To `color` (its alpha ignored: the material keeps its own) over
  // transitionTime seconds, or at once for 0; with duration > 0 the colour it
  // had comes back after duration seconds (game time), over twice the
  // transition time. The restore runs even if another change came in between.
  void ChangeColor(engine::MeshRenderer* m, const engine::Color& color, float transitionTime, float duration);
  void ChangeColors(engine::MeshRenderer* targetRenderer, const engine::Color& color, float transitionTime,
                    float duration);
  // Every active renderer on this object and below it / below `t`.
  void ChangeColorRec(const engine::Color& color, float transitionTime, float duration);
  void ChangeColorRecFrom(engine::Transform* t, const engine::Color& color, float transitionTime, float duration);
  // Every active renderer below `t` takes the look (colour and texture) of `m`.
  void SetMatRec(engine::Transform* t, const engine::MeshRenderer& m);
};
