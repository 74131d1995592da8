#pragma once
// MeshRenderer: what an object looks like, as a model the desktop renderer draws.
//
// The mesh is a primitive shape of `size` metres centred at `center` in the
// object's local space (so the object's scale applies). The colour is the
// renderer's own material colour; an alpha below 1 draws it see-through.
// Disabled renderers (or inactive objects) are not drawn.
#include <vector>

#include "engine/core/math.h"
#include "engine/data/enum_bounds.h"
#include "engine/scene/enabled_list.h"
#include "engine/scene/component.h"

namespace engine {

class World;

enum class MeshShape { Cube = 0, Sphere = 1, Capsule = 2, Cylinder = 3, Plane = 4, Cone = 5 };
// The renderer keeps one mesh per shape: a template may name only these.
constexpr EnumBounds EnumRange(MeshShape) { return {0, 5}; }

class MeshRenderer : public Component {
 public:
  MeshShape mesh = MeshShape::Cube;
  Color color{1, 1, 1, 1};
  Vec3 center{0.0f};
  Vec3 size{1.0f};
  // Repeats of the surface's stripe pattern per metre (0: plain); the scrolling
  // "texture" of roads and water.
  Vec2 textureScale{0.0f, 0.0f};
  Vec2 textureOffset{0.0f, 0.0f};

  Color GetColor() const { return color; }
  void SetColor(const Color& c) { color = c; }
  // Object-space to world matrix of the drawn shape (unit shape scaled by `size`).
  Mat4 ShapeMatrix() const;

  // Enabled renderers of active objects in `world`, in the order they were enabled.
  static std::vector<MeshRenderer*> All(const World& world);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  EnabledMark _enabledMark;
};

void RegisterRenderComponents();

}  // namespace engine
