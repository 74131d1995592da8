#include "desktop/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/scene/enabled_list.h"
#include "engine/scene/scene_object.h"

namespace {

// Projected radius, in pixels, under which a shape is not drawn, and under
// which a round shape takes its far mesh (whose silhouette then strays less
// than a pixel from the full one).
constexpr float kDropPixels = 0.5f;
constexpr float kFarPixels = 12.0f;

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iRow0;
layout(location = 3) in vec4 iRow1;
layout(location = 4) in vec4 iRow2;
layout(location = 5) in vec4 iColor;
layout(location = 6) in vec4 iStripe;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
flat out vec4 vColor;
flat out vec4 vStripe;
void main() {
  vec4 p = vec4(aPos, 1.0);
  vec3 world = vec3(dot(iRow0, p), dot(iRow1, p), dot(iRow2, p));
  // The normal matrix is the cofactor matrix of the linear part: the inverse
  // transpose up to the determinant, whose sign keeps the outward side. Unlike
  // an inverse it stays defined for a flat (zero-height) shape.
  vec3 c0 = vec3(iRow0.x, iRow1.x, iRow2.x);
  vec3 c1 = vec3(iRow0.y, iRow1.y, iRow2.y);
  vec3 c2 = vec3(iRow0.z, iRow1.z, iRow2.z);
  vec3 x12 = cross(c1, c2);
  float side = dot(c0, x12) < 0.0 ? -1.0 : 1.0;
  vNormal = side * normalize(mat3(x12, cross(c2, c0), cross(c0, c1)) * aNormal);
  vWorld = world;
  vColor = iColor;
  vStripe = iStripe;
  gl_Position = uViewProj * vec4(world, 1.0);
}
)";

const char* kFragment = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
flat in vec4 vColor;
flat in vec4 vStripe;     // stripes per metre along x and z (0: none), offsets
uniform vec3 uLightDir;
uniform vec3 uEye;
uniform vec4 uFog;        // rgb, density
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  float diffuse = max(dot(n, -uLightDir), 0.0);
  vec3 base = vColor.rgb;
  if (vStripe.x > 0.0 || vStripe.y > 0.0) {
    vec2 p = vWorld.xz * vStripe.xy + vStripe.zw;
    float s = step(0.5, fract(p.x)) * step(0.001, vStripe.x) + step(0.5, fract(p.y)) * step(0.001, vStripe.y);
    base *= mix(1.0, 0.82, clamp(s, 0.0, 1.0));
  }
  vec3 lit = base * (0.45 + 0.6 * diffuse);
  float d = length(vWorld - uEye);
  float fog = 1.0 - exp(-pow(d * uFog.w, 2.0));
  fragColor = vec4(mix(lit, uFog.rgb, clamp(fog, 0.0, 1.0)), vColor.a);
}
)";

// Asks for every cache line of `object` ahead of its use.
template <class T>
void Prefetch(const T* object) {
  const char* at = reinterpret_cast<const char*>(object);
  for (size_t line = 0; line < sizeof(T); line += 64) __builtin_prefetch(at + line);
}

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// A shape's world matrix (linear part and translation) and colour.
void SetShape(GlRenderer::Instance& in, const glm::mat3& linear, const engine::Vec3& t, const engine::Color& color) {
  for (int r = 0; r < 3; ++r) {
    in.rows[r * 4 + 0] = linear[0][r];
    in.rows[r * 4 + 1] = linear[1][r];
    in.rows[r * 4 + 2] = linear[2][r];
    in.rows[r * 4 + 3] = t[r];
  }
  in.color[0] = ToByte(color.r);
  in.color[1] = ToByte(color.g);
  in.color[2] = ToByte(color.b);
  in.color[3] = ToByte(color.a);
}

unsigned Compile(unsigned kind, const char* src) {
  const unsigned s = glCreateShader(kind);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  int ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    engine::log::Error(std::string("renderer: shader does not compile: ") + log);
  }
  return s;
}

}  // namespace

bool GlRenderer::Init() {
  const unsigned vs = Compile(GL_VERTEX_SHADER, kVertex);
  const unsigned fs = Compile(GL_FRAGMENT_SHADER, kFragment);
  _program = glCreateProgram();
  glAttachShader(_program, vs);
  glAttachShader(_program, fs);
  glLinkProgram(_program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  int ok = 0;
  glGetProgramiv(_program, GL_LINK_STATUS, &ok);
  if (!ok) {
    engine::log::Error("renderer: shader program does not link");
    return false;
  }
  _uViewProj = glGetUniformLocation(_program, "uViewProj");
  _uLightDir = glGetUniformLocation(_program, "uLightDir");
  _uEye = glGetUniformLocation(_program, "uEye");
  _uFog = glGetUniformLocation(_program, "uFog");
  if (!_meshes.Create()) return false;
  // Every mesh's vertex array reads the per-shape attributes from the one
  // instance buffer, advancing once per instance; Submit points them at a batch.
  glGenBuffers(1, &_instanceBuffer);
  for (size_t i = 0; i < GlMeshes::kShapes; ++i) {
    for (const bool far : {false, true}) {
      glBindVertexArray(_meshes.Get(static_cast<engine::MeshShape>(i), far).vao);
      glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
      for (unsigned a = 2; a <= 6; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
      }
    }
  }
  glBindVertexArray(0);
  return glGetError() == GL_NO_ERROR;
}

void GlRenderer::Shutdown() {
  _meshes.Destroy();
  if (_instanceBuffer) glDeleteBuffers(1, &_instanceBuffer);
  _instanceBuffer = 0;
  if (_program) glDeleteProgram(_program);
  _program = 0;
}

bool GlRenderer::InView(const engine::Vec3& centre, float radius) const {
  for (const engine::Vec4& p : _planes)
    if (glm::dot(engine::Vec3(p), centre) + p.w < -radius) return false;
  return true;
}

int GlRenderer::Classify(engine::MeshShape mesh, const Instance& in, bool seeThrough, const engine::Vec3& eye,
                         float focal) {
  const ShapeBounds b = GlMeshes::Bounds(mesh);
  const engine::Vec3 c0(in.rows[0], in.rows[4], in.rows[8]), c1(in.rows[1], in.rows[5], in.rows[9]),
      c2(in.rows[2], in.rows[6], in.rows[10]), t(in.rows[3], in.rows[7], in.rows[11]);
  const engine::Vec3 centre = t + c0 * b.center.x + c1 * b.center.y + c2 * b.center.z;
  // Bounds the box however the matrix rotates or shears it.
  const float radius =
      glm::length(c0) * b.halfExtents.x + glm::length(c1) * b.halfExtents.y + glm::length(c2) * b.halfExtents.z;
  if (!InView(centre, radius)) {
    ++_stats.culled;
    return -1;
  }
  const int kind = static_cast<int>(GlMeshes::Index(mesh)) * 2;
  const float distance = glm::length(centre - eye);
  if (distance <= radius) return kind;
  const float pixels = radius * focal / distance;
  if (pixels < kDropPixels) {
    ++_stats.culled;
    return -1;
  }
  // See-through shapes keep one detail per kind: they are drawn back to front,
  // where every change of mesh between neighbours is a call of its own, and
  // the shadows of a crowd, of a few sizes, would switch at every other one.
  if (pixels < kFarPixels && !seeThrough && _meshes.HasFar(mesh)) {
    ++_stats.simplified;
    return kind + 1;
  }
  return kind;
}

void GlRenderer::AddShape(engine::MeshShape mesh, const Instance& in, bool seeThrough, const engine::Vec3& origin,
                          const engine::Vec3& eye, float focal) {
  const int kind =
      _batching ? Classify(mesh, in, seeThrough, eye, focal) : static_cast<int>(GlMeshes::Index(mesh)) * 2;
  if (kind < 0) return;
  ++_stats.instances;
  if (seeThrough) {
    _seeThrough.push_back({glm::length(origin - eye), static_cast<uint8_t>(kind), in});
  } else if (_batching) {
    _opaque[kind].push_back(in);
  } else {
    _ordered.push_back(in);
    _orderedKinds.push_back(static_cast<uint8_t>(kind));
  }
}

ShapeBounds GlRenderer::AddRenderer(const engine::MeshRenderer& r, const glm::mat3& parentLinear,
                                    const engine::Vec3& parentT, const engine::Vec3& eye, float focal) {
  const engine::Transform& t = r.Owner().GetTransform();
  // The object in its parent's space: linear part and translation.
  const glm::mat3 rotation = glm::mat3_cast(t.LocalRotation());
  const engine::Vec3 scale = t.LocalScale();
  const glm::mat3 object(rotation[0] * scale.x, rotation[1] * scale.y, rotation[2] * scale.z);
  const engine::Vec3 origin = parentLinear * t.LocalPosition() + parentT;
  engine::Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  // One shape of `size` at `centre` (object space), turned by `turn`.
  auto add = [&](engine::MeshShape mesh, const glm::mat3& turn, const engine::Vec3& size, const engine::Vec3& centre,
                 const engine::Color& color, const engine::Vec2& stripes, const engine::Vec2& stripeOffset) {
    const glm::mat3 local = object * glm::mat3(turn[0] * size.x, turn[1] * size.y, turn[2] * size.z);
    const engine::Vec3 localT = t.LocalPosition() + object * centre;
    Instance in;
    SetShape(in, parentLinear * local, parentLinear * localT + parentT, color);
    in.stripe[0] = stripes.x;
    in.stripe[1] = stripes.y;
    in.stripe[2] = stripeOffset.x;
    in.stripe[3] = stripeOffset.y;
    // See-through parts of one model sort together, by the object's origin.
    AddShape(mesh, in, color.a < 0.999f, origin, eye, focal);
    // Its bounding cube in the parent's space, for the run's bounds.
    const ShapeBounds b = GlMeshes::Bounds(mesh);
    const float radius = glm::length(local[0]) * b.halfExtents.x + glm::length(local[1]) * b.halfExtents.y +
                         glm::length(local[2]) * b.halfExtents.z;
    const engine::Vec3 c = localT + local * b.center;
    lo = glm::min(lo, c - radius);
    hi = glm::max(hi, c + radius);
  };
  if (r.parts.empty()) {
    add(r.mesh, glm::mat3(1.0f), r.size, r.center, r.color, r.textureScale, r.textureOffset);
  } else {
    for (const engine::MeshPart& p : r.parts)
      add(p.mesh, glm::mat3_cast(p.rotation), p.size, p.position, r.ColorOf(p), p.textureScale, p.textureOffset);
  }
  return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

void GlRenderer::Gather(const engine::World& world, const engine::Mat4& viewProj, const engine::Vec3& eye,
                        float focal) {
  // Frustum planes of the clip volume -w ≤ x, y, z ≤ w, normalised so a
  // plane's value at a point is its distance in metres.
  for (int i = 0; i < 3; ++i) {
    for (int sign = 0; sign < 2; ++sign) {
      engine::Vec4 p;
      for (int c = 0; c < 4; ++c) p[c] = viewProj[c][3] + (sign ? -1.0f : 1.0f) * viewProj[c][i];
      _planes[i * 2 + sign] = p / glm::length(engine::Vec3(p));
    }
  }
  for (auto& bucket : _opaque) bucket.clear();
  _ordered.clear();
  _orderedKinds.clear();
  _seeThrough.clear();

  // The list of shapes and its runs are kept while no renderer was enabled or
  // disabled (then every kept pointer is still a live, enabled renderer).
  const uint64_t version = engine::EnabledList<engine::MeshRenderer>::Version(world);
  if (&world != _listWorld || version != _listVersion) {
    _shapes = engine::MeshRenderer::All(world);
    _stats.listRebuilt = true;
    _listWorld = &world;
    _listVersion = version;
    _runs.clear();
    for (uint32_t i = 0; i < _shapes.size(); ++i) {
      const engine::SceneObject* parent = _shapes[i]->Owner().Parent();
      if (_runs.empty() || _runs.back().parent != parent) _runs.push_back({parent, i, 0});
      ++_runs.back().count;
    }
  }

  // A shape's world matrix is its parent's times its own local one (what
  // Transform::LocalToWorld composes), written out here, so the parent's
  // matrix is asked for once per run instead of walking the chain per part.
  for (size_t k = 0; k < _runs.size(); ++k) {
    Run& run = _runs[k];
    // The objects are scattered in memory; asking for them a few entries ahead
    // overlaps the waits instead of taking them one by one.
    // The parent's matrix reads up its chain (the model's root moved): the
    // parent eight runs ahead, its own parent four runs ahead.
    if (k + 8 < _runs.size() && _runs[k + 8].parent) Prefetch(_runs[k + 8].parent);
    if (k + 4 < _runs.size() && _runs[k + 4].parent && _runs[k + 4].parent->Parent())
      Prefetch(_runs[k + 4].parent->Parent());
    const engine::Mat4 p = run.parent ? run.parent->GetTransform().LocalToWorld() : engine::Mat4(1.0f);
    const glm::mat3 parentLinear(p);
    const engine::Vec3 parentT(p[3]);
    if (_batching && run.radius >= 0.0f) {
      // The norm of the parent's linear part is at most its Frobenius norm.
      const float stretch = std::sqrt(glm::dot(parentLinear[0], parentLinear[0]) +
                                      glm::dot(parentLinear[1], parentLinear[1]) +
                                      glm::dot(parentLinear[2], parentLinear[2]));
      if (!InView(parentLinear * run.centre + parentT, run.radius * stretch)) {
        _stats.culled += static_cast<int>(run.shapeCount);
        continue;
      }
    }
    engine::Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    bool moved = false;
    run.shapeCount = 0;
    const uint32_t end = run.first + run.count;
    for (uint32_t i = run.first; i < end; ++i) {
      if (i + 16 < _shapes.size()) __builtin_prefetch(_shapes[i + 16]);
      if (i + 8 < _shapes.size()) Prefetch(&_shapes[i + 8]->Owner());
      const engine::MeshRenderer* r = _shapes[i];
      const engine::SceneObject& owner = r->Owner();
      run.shapeCount += static_cast<uint32_t>(std::max<size_t>(1, r->parts.size()));
      if (owner.Parent() == run.parent) {
        const ShapeBounds b = AddRenderer(*r, parentLinear, parentT, eye, focal);
        lo = glm::min(lo, b.center - b.halfExtents);
        hi = glm::max(hi, b.center + b.halfExtents);
      } else {
        // Moved under another parent since the runs were made: drawn from its
        // own parent now, and the runs are made again next frame.
        moved = true;
        const engine::Mat4 own = owner.Parent() ? owner.Parent()->GetTransform().LocalToWorld() : engine::Mat4(1.0f);
        AddRenderer(*r, glm::mat3(own), engine::Vec3(own[3]), eye, focal);
      }
    }
    if (moved) {
      _listWorld = nullptr;
      run.radius = -1.0f;
    } else {
      // Room for parts that move within their model while it is out of view.
      run.centre = (lo + hi) * 0.5f;
      run.radius = glm::length(hi - lo) * 0.5f * 1.1f + 0.25f;
    }
  }

  // Particles: small opaque shapes that shrink over their lives.
  Instance in{};
  for (engine::ParticleSystem* ps : engine::ParticleSystem::All(world)) {
    const engine::Color color{ps->color.r, ps->color.g, ps->color.b, 1.0f};
    for (const engine::Particle& p : ps->Particles()) {
      const float k = 1.0f - p.age / p.lifetime;
      SetShape(in, glm::mat3(p.size * (0.3f + 0.7f * k)), p.position, color);
      AddShape(ps->shape, in, false, p.position, eye, focal);
    }
  }
}

void GlRenderer::Submit() {
  // Back to front; ties keep their order, so the picture does not flicker.
  std::stable_sort(_seeThrough.begin(), _seeThrough.end(),
                   [](const SeeThrough& a, const SeeThrough& b) { return a.distance > b.distance; });
  _seeThroughSorted.clear();
  for (const SeeThrough& s : _seeThrough) _seeThroughSorted.push_back(s.instance);

  size_t total = _ordered.size() + _seeThroughSorted.size();
  for (const auto& bucket : _opaque) total += bucket.size();
  if (total == 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(total * sizeof(Instance)), nullptr, GL_STREAM_DRAW);
  size_t offset = 0;
  auto upload = [&](const std::vector<Instance>& v) {
    const size_t at = offset;
    if (!v.empty()) glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at), static_cast<GLsizeiptr>(v.size() * sizeof(Instance)), v.data());
    offset += v.size() * sizeof(Instance);
    return at;
  };

  _draws.clear();
  if (_batching) {
    for (size_t k = 0; k < std::size(_opaque); ++k) {
      if (_opaque[k].empty()) continue;
      const size_t at = upload(_opaque[k]);
      _draws.push_back({static_cast<uint8_t>(k), false, at, static_cast<int>(_opaque[k].size())});
    }
  } else {
    const size_t at = upload(_ordered);
    for (size_t i = 0; i < _ordered.size(); ++i) _draws.push_back({_orderedKinds[i], false, at + i * sizeof(Instance), 1});
  }
  const size_t clearAt = upload(_seeThroughSorted);
  for (size_t i = 0; i < _seeThrough.size(); ++i) {
    const uint8_t kind = _seeThrough[i].kind;
    if (_batching && !_draws.empty() && _draws.back().blend && _draws.back().kind == kind) {
      ++_draws.back().count;
    } else {
      _draws.push_back({kind, true, clearAt + i * sizeof(Instance), 1});
    }
  }

  bool blending = false;
  for (const Draw& d : _draws) {
    if (d.blend && !blending) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      blending = true;
    }
    const GlMesh& m = _meshes.Get(static_cast<engine::MeshShape>(d.kind / 2), d.kind % 2 == 1);
    glBindVertexArray(m.vao);
    const auto at = [&](size_t field) { return reinterpret_cast<const void*>(d.offset + field); };
    constexpr auto stride = static_cast<GLsizei>(sizeof(Instance));
    for (unsigned r = 0; r < 3; ++r)
      glVertexAttribPointer(2 + r, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, rows) + r * 4 * sizeof(float)));
    glVertexAttribPointer(5, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(Instance, color)));
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, stripe)));
    const double t = ThreadCpuMs();
    glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, d.count);
    _stats.drawMs += ThreadCpuMs() - t;
    ++_stats.drawCalls;
  }
  if (blending) {
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
}

void GlRenderer::Render(const engine::World& world, int width, int height) {
  const double cpuStart = ThreadCpuMs();
  _stats = {};
  const engine::Camera* cam = engine::Camera::Main(world);
  const engine::Color sky = cam ? cam->backgroundColor : engine::Color{0.1f, 0.1f, 0.12f, 1};
  glViewport(0, 0, width, height);
  glClearColor(sky.r, sky.g, sky.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!cam || width <= 0 || height <= 0) return;

  const engine::Mat4 viewProj =
      cam->ProjectionMatrix(static_cast<float>(width) / static_cast<float>(height)) * cam->ViewMatrix();
  const engine::Vec3 eye = cam->GetTransform().Position();
  const engine::Vec3 light = glm::normalize(engine::Vec3(-0.4f, -1.0f, 0.35f));
  const float focal = static_cast<float>(height) / (2.0f * std::tan(glm::radians(cam->fieldOfView) * 0.5f));
  Gather(world, viewProj, eye, focal);

  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  // The camera mirrors x (see Camera::ViewMatrix), which flips triangle winding.
  glFrontFace(GL_CW);
  glUseProgram(_program);
  glUniformMatrix4fv(_uViewProj, 1, GL_FALSE, &viewProj[0][0]);
  glUniform3fv(_uLightDir, 1, &light.x);
  glUniform3fv(_uEye, 1, &eye.x);
  glUniform4f(_uFog, sky.r, sky.g, sky.b, 1.0f / std::max(50.0f, cam->farClipPlane * 0.6f));
  Submit();
  glBindVertexArray(0);
  glUseProgram(0);
  glFrontFace(GL_CCW);
  _stats.cpuMs = ThreadCpuMs() - cpuStart - _stats.drawMs;
}
