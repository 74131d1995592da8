#pragma once
// Draws a world's MeshRenderers from its main camera with OpenGL 3.3 core:
// one directional light, ambient, distance fog, opaque first then see-through
// shapes back to front.
#include "desktop/gl_meshes.h"
#include "desktop/render_stats.h"
#include "engine/scene/world.h"

class GlRenderer {
 public:
  bool Init();
  void Shutdown();
  // Renders into the current framebuffer of `width` × `height` pixels.
  void Render(const engine::World& world, int width, int height);
  // Figures of the last Render.
  const RenderStats& Stats() const { return _stats; }

 private:
  unsigned _program = 0;
  int _uModel = -1, _uViewProj = -1, _uColor = -1, _uLightDir = -1, _uEye = -1, _uFog = -1, _uStripe = -1,
      _uStripeOffset = -1;
  GlMeshes _meshes;
  RenderStats _stats;
};
