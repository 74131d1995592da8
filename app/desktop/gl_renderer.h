#pragma once
// Draws a world's MeshRenderers and particles from its main camera with
// OpenGL 3.3 core: one directional light, ambient, distance fog, opaque first
// then see-through shapes back to front.
//
// A frame is two phases. Gather (CPU only) walks the shapes once (a renderer's
// single shape or each of its sub-meshes): the world matrix, colour and
// stripes of each go into a bucket per mesh kind and detail;
// shapes outside the view are dropped, shapes a pixel or less across too, and
// opaque shapes of a few pixels take the far (low-poly) mesh of their kind. Submit
// uploads every bucket into one instance buffer and draws each bucket with one
// instanced call, so the draw calls follow the number of kinds, not of
// dinosaurs. See-through shapes keep their back-to-front order: a run of one
// kind is one call.
#include <cstdint>
#include <vector>

#include "desktop/gl_meshes.h"
#include "desktop/render_stats.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/world.h"

class GlRenderer {
 public:
  bool Init();
  void Shutdown();
  // Renders into the current framebuffer of `width` × `height` pixels.
  void Render(const engine::World& world, int width, int height);
  // Off: every shape its own draw call, at full detail, nothing culled, in the
  // order the shapes were enabled: the reference picture batching must match.
  void SetBatching(bool on) { _batching = on; }
  bool Batching() const { return _batching; }
  // Figures of the last Render.
  const RenderStats& Stats() const { return _stats; }

  // One shape as the shader reads it (vertex attributes 2–6, one per instance).
  struct Instance {
    float rows[12];    // world matrix of the unit shape: the three rows of its affine part
    uint8_t color[4];  // RGBA, 0–255
    float stripe[4];   // stripes per metre along x and z, and their offsets
  };

 private:
  struct Draw {
    uint8_t kind;      // mesh kind × 2 + far
    bool blend;
    size_t offset;     // bytes into the instance buffer
    int count;
  };
  // Consecutive shapes (in enable order) under one parent object: the parts of
  // one model. Its bounds, in the parent's space, are those of the last frame
  // it was gathered; a run out of view is skipped without reading its parts.
  struct Run {
    const engine::SceneObject* parent;
    uint32_t first, count;  // into _shapes
    uint32_t shapeCount = 0;  // shapes (parts included) when last gathered
    engine::Vec3 centre{0.0f};
    float radius = -1.0f;   // < 0: not known yet
  };
  struct SeeThrough {
    float distance;    // metres from the eye to the object, for back-to-front order
    uint8_t kind;
    Instance instance;
  };

  void Gather(const engine::World& world, const engine::Mat4& viewProj, const engine::Vec3& eye, float focal);
  // Files one shape (world matrix in `in`) into its bucket, unless it is not drawn.
  void AddShape(engine::MeshShape mesh, const Instance& in, bool seeThrough, const engine::Vec3& origin,
                const engine::Vec3& eye, float focal);
  // Files a renderer's shape, or each of its sub-meshes, under a parent of that
  // world matrix; returns their bounding box in the parent's space.
  ShapeBounds AddRenderer(const engine::MeshRenderer& r, const glm::mat3& parentLinear, const engine::Vec3& parentT,
                          const engine::Vec3& eye, float focal);
  // Whether a sphere (world space, metres) reaches into the view.
  bool InView(const engine::Vec3& centre, float radius) const;
  // Where a shape goes: its kind, or -1 when it is not drawn.
  int Classify(engine::MeshShape mesh, const Instance& in, bool seeThrough, const engine::Vec3& eye, float focal);
  void Submit();

  unsigned _program = 0;
  int _uViewProj = -1, _uLightDir = -1, _uEye = -1, _uFog = -1;
  unsigned _instanceBuffer = 0;
  GlMeshes _meshes;
  bool _batching = true;
  RenderStats _stats;

  std::vector<engine::MeshRenderer*> _shapes;  // the enabled renderers as of _listVersion
  std::vector<Run> _runs;
  const engine::World* _listWorld = nullptr;
  uint64_t _listVersion = 0;

  // Per-frame lists, kept to reuse their memory.
  std::vector<Instance> _opaque[GlMeshes::kShapes * 2];  // batched: a bucket per kind
  std::vector<Instance> _ordered;                        // unbatched: in drawing order
  std::vector<uint8_t> _orderedKinds;
  std::vector<SeeThrough> _seeThrough;
  std::vector<Instance> _seeThroughSorted;
  std::vector<Draw> _draws;
  engine::Vec4 _planes[6];                               // view frustum, inside where dot ≥ 0
};
