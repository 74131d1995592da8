#include "desktop/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/scene/scene_object.h"

namespace {

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  vWorld = world.xyz;
  vNormal = normalize(mat3(transpose(inverse(uModel))) * aNormal);
  gl_Position = uViewProj * world;
}
)";

const char* kFragment = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
uniform vec4 uColor;
uniform vec3 uLightDir;
uniform vec3 uEye;
uniform vec4 uFog;        // rgb, density
uniform vec2 uStripe;     // stripes per metre along x and z (0: none)
uniform vec2 uStripeOffset;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  float diffuse = max(dot(n, -uLightDir), 0.0);
  vec3 base = uColor.rgb;
  if (uStripe.x > 0.0 || uStripe.y > 0.0) {
    vec2 p = vWorld.xz * uStripe + uStripeOffset;
    float s = step(0.5, fract(p.x)) * step(0.001, uStripe.x) + step(0.5, fract(p.y)) * step(0.001, uStripe.y);
    base *= mix(1.0, 0.82, clamp(s, 0.0, 1.0));
  }
  vec3 lit = base * (0.45 + 0.6 * diffuse);
  float d = length(vWorld - uEye);
  float fog = 1.0 - exp(-pow(d * uFog.w, 2.0));
  fragColor = vec4(mix(lit, uFog.rgb, clamp(fog, 0.0, 1.0)), uColor.a);
}
)";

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
  _uModel = glGetUniformLocation(_program, "uModel");
  _uViewProj = glGetUniformLocation(_program, "uViewProj");
  _uColor = glGetUniformLocation(_program, "uColor");
  _uLightDir = glGetUniformLocation(_program, "uLightDir");
  _uEye = glGetUniformLocation(_program, "uEye");
  _uFog = glGetUniformLocation(_program, "uFog");
  _uStripe = glGetUniformLocation(_program, "uStripe");
  _uStripeOffset = glGetUniformLocation(_program, "uStripeOffset");
  return _meshes.Create();
}

void GlRenderer::Shutdown() {
  _meshes.Destroy();
  if (_program) glDeleteProgram(_program);
  _program = 0;
}

void GlRenderer::Render(const engine::World& world, int width, int height) {
  const double cpuStart = ThreadCpuMs();
  _stats = {};
  auto drawElements = [&](int count) {
    const double t = ThreadCpuMs();
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
    _stats.drawMs += ThreadCpuMs() - t;
    ++_stats.drawCalls;
    ++_stats.instances;
  };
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

  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  // The camera mirrors x (see Camera::ViewMatrix), which flips triangle winding.
  glFrontFace(GL_CW);
  glUseProgram(_program);
  glUniformMatrix4fv(_uViewProj, 1, GL_FALSE, &viewProj[0][0]);
  glUniform3fv(_uLightDir, 1, &light.x);
  glUniform3fv(_uEye, 1, &eye.x);
  glUniform4f(_uFog, sky.r, sky.g, sky.b, 1.0f / std::max(50.0f, cam->farClipPlane * 0.6f));

  std::vector<engine::MeshRenderer*> opaque, clear;
  for (engine::MeshRenderer* r : engine::MeshRenderer::All(world)) (r->color.a < 0.999f ? clear : opaque).push_back(r);
  std::sort(clear.begin(), clear.end(), [&](auto* a, auto* b) {
    return glm::length(a->GetTransform().Position() - eye) > glm::length(b->GetTransform().Position() - eye);
  });

  auto draw = [&](engine::MeshRenderer* r) {
    const engine::Mat4 model = r->ShapeMatrix();
    glUniformMatrix4fv(_uModel, 1, GL_FALSE, &model[0][0]);
    glUniform4f(_uColor, r->color.r, r->color.g, r->color.b, r->color.a);
    glUniform2f(_uStripe, r->textureScale.x, r->textureScale.y);
    glUniform2f(_uStripeOffset, r->textureOffset.x, r->textureOffset.y);
    const GlMesh& m = _meshes.Get(r->mesh);
    glBindVertexArray(m.vao);
    drawElements(m.indexCount);
  };
  for (auto* r : opaque) draw(r);

  // Particles: small shapes that shrink over their lives.
  glUniform2f(_uStripe, 0.0f, 0.0f);
  for (engine::ParticleSystem* ps : engine::ParticleSystem::All(world)) {
    const GlMesh& m = _meshes.Get(ps->shape);
    glBindVertexArray(m.vao);
    glUniform4f(_uColor, ps->color.r, ps->color.g, ps->color.b, 1.0f);
    for (const engine::Particle& p : ps->Particles()) {
      const float k = 1.0f - p.age / p.lifetime;
      const engine::Mat4 model =
          glm::scale(glm::translate(engine::Mat4(1.0f), p.position), engine::Vec3(p.size * (0.3f + 0.7f * k)));
      glUniformMatrix4fv(_uModel, 1, GL_FALSE, &model[0][0]);
      drawElements(m.indexCount);
    }
  }
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  for (auto* r : clear) draw(r);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  glUseProgram(0);
  glFrontFace(GL_CCW);
  _stats.cpuMs = ThreadCpuMs() - cpuStart - _stats.drawMs;
}
