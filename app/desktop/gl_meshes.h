#pragma once
// Unit primitive meshes on the GPU: cube 1 m, sphere 1 m across, capsule and
// cylinder 1 m across and 2 m tall (along y), plane 1 × 1 m facing up, cone
// 1 m across and 1 m tall. Each round shape also comes in a far form with a
// few segments, for shapes that cover only a few pixels.
#include <array>

#include "engine/core/math.h"
#include "engine/render/mesh_renderer.h"

struct GlMesh {
  unsigned vao = 0, vbo = 0, ebo = 0;
  int indexCount = 0;
};

// The box a unit shape fills in its own space, for culling and detail choices.
struct ShapeBounds {
  engine::Vec3 center{0.0f};
  engine::Vec3 halfExtents{0.5f};
};

class GlMeshes {
 public:
  static constexpr size_t kShapes = 6;  // the MeshShape values

  // Vertex attributes 0 (position) and 1 (normal) come from the mesh; the
  // renderer adds its per-shape attributes to the same vertex arrays.
  bool Create();
  void Destroy();
  // An unknown shape (data newer than this table) draws as a cube.
  const GlMesh& Get(engine::MeshShape shape, bool far = false) const {
    const size_t i = Index(shape);
    return far && _far[i].vao ? _far[i] : _full[i];
  }
  // Whether the shape has a far form distinct from its full one.
  bool HasFar(engine::MeshShape shape) const { return _far[Index(shape)].vao != 0; }
  static ShapeBounds Bounds(engine::MeshShape shape);
  static size_t Index(engine::MeshShape shape) {
    const auto i = static_cast<size_t>(shape);
    return i < kShapes ? i : 0;
  }

 private:
  std::array<GlMesh, kShapes> _full{}, _far{};
};
