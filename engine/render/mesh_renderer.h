#pragma once
// MeshRenderer: what an object looks like, as a model the desktop renderer draws.
//
// Without parts, the mesh is one primitive shape of `size` metres centred at
// `center` in the object's local space (so the object's scale applies). With
// parts, the renderer draws its sub-meshes instead: each a shape with its own
// size, offset and rotation in the object's space, so a model of a dozen
// shapes that move together is one object, not a dozen. The colour is the
// renderer's material colour, worn by every part without a colour of its own
// (so repainting the renderer repaints the model, and the parts with their own
// colour, eyes or markings, keep it); an alpha below 1 draws it see-through.
// Disabled renderers (or inactive objects) are not drawn.
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/data/enum_bounds.h"
#include "engine/data/field_traits.h"
#include "engine/scene/enabled_list.h"
#include "engine/scene/component.h"

namespace engine {

class World;

enum class MeshShape { Cube = 0, Sphere = 1, Capsule = 2, Cylinder = 3, Plane = 4, Cone = 5 };
// The renderer keeps one mesh per shape: a template may name only these.
constexpr EnumBounds EnumRange(MeshShape) { return {0, 5}; }

// One sub-mesh of a renderer. Templates write it as
//   {"name": "EyeL", "mesh": 1, "position": [x, y, z], "rotation": [x, y, z],
//    "size": [x, y, z], "color": "#111111", "textureScale": [u, v], "textureOffset": [u, v]}
// where every key may be left out; without "color" the part wears the
// renderer's colour.
struct MeshPart {
  MeshShape mesh = MeshShape::Cube;
  bool ownColor = false;
  Vec3 position{0.0f};         // the shape's centre, object space
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 size{1.0f};
  Color color{1, 1, 1, 1};     // used when ownColor
  Vec2 textureScale{0.0f, 0.0f};
  Vec2 textureOffset{0.0f, 0.0f};
  std::string name;            // what rules and tests look a part up by (last: drawing never reads it)
};

// A renderer holds at most this many parts (a bound on what a file can ask for).
constexpr size_t kMaxMeshParts = 64;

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

  // Sub-meshes drawn instead of the single shape above, when there are any.
  std::vector<MeshPart> parts;

  Color GetColor() const { return color; }
  void SetColor(const Color& c) { color = c; }
  // The colour a part is drawn in.
  const Color& ColorOf(const MeshPart& p) const { return p.ownColor ? p.color : color; }
  // The first part of that name, or null.
  MeshPart* FindPart(const std::string& name);

  // Enabled renderers of active objects in `world`, in the order they were enabled.
  static std::vector<MeshRenderer*> All(const World& world);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  EnabledMark _enabledMark;
};

void RegisterRenderComponents();

template <>
struct FieldTraits<MeshPart> {
  static std::string Kind() { return "part {name, mesh, position, rotation, size, color, textureScale, textureOffset}"; }
  static bool Read(const nlohmann::json& j, MeshPart& out, FieldContext& ctx, std::string& error);
};

}  // namespace engine
