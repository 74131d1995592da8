#pragma once
// Unit primitive meshes on the GPU: cube 1 m, sphere 1 m across, capsule and
// cylinder 1 m across and 2 m tall (along y), plane 1 × 1 m facing up, cone
// 1 m across and 1 m tall.
#include <array>

#include "engine/render/mesh_renderer.h"

struct GlMesh {
  unsigned vao = 0, vbo = 0, ebo = 0;
  int indexCount = 0;
};

class GlMeshes {
 public:
  bool Create();
  void Destroy();
  const GlMesh& Get(engine::MeshShape shape) const { return _meshes[static_cast<size_t>(shape)]; }

 private:
  std::array<GlMesh, 6> _meshes{};
};
