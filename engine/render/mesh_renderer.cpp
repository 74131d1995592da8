#include "engine/render/mesh_renderer.h"

#include "engine/data/component_registry.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/scene/scene_object.h"

namespace engine {

namespace {
struct Entry {
  const World* world;
  Ref<MeshRenderer> renderer;
};
std::vector<Entry>& Renderers() {
  static std::vector<Entry> renderers;
  return renderers;
}
}  // namespace

// Removal is lazy (swept in All) so that a map of thousands of renderers going
// away at once costs one sweep, not one search each.
void MeshRenderer::OnEnable() {
  _listed = true;
  if (_inList) return;
  _inList = true;
  Renderers().push_back({&GetWorld(), Ref<MeshRenderer>(this)});
}

void MeshRenderer::OnDisable() { _listed = false; }

std::vector<MeshRenderer*> MeshRenderer::All(const World& world) {
  std::vector<MeshRenderer*> out;
  auto& list = Renderers();
  std::erase_if(list, [](const Entry& e) {
    MeshRenderer* r = e.renderer.Get();
    if (r && r->_listed) return false;
    if (r) r->_inList = false;
    return true;
  });
  for (auto& e : list)
    if (e.world == &world && e.renderer->IsActiveAndEnabled()) out.push_back(e.renderer.Get());
  return out;
}

Mat4 MeshRenderer::ShapeMatrix() const {
  return GetTransform().LocalToWorld() * glm::translate(Mat4(1.0f), center) * glm::scale(Mat4(1.0f), size);
}

void RegisterRenderComponents() {
  auto& r = ComponentRegistry::Instance();
  r.Register<MeshRenderer>("MeshRenderer")
      .Field("mesh", &MeshRenderer::mesh)
      .Field("color", &MeshRenderer::color)
      .Field("center", &MeshRenderer::center)
      .Field("size", &MeshRenderer::size)
      .Field("textureScale", &MeshRenderer::textureScale)
      .Field("textureOffset", &MeshRenderer::textureOffset);
  r.Register<ParticleSystem>("ParticleSystem")
      .Field("playOnAwake", &ParticleSystem::playOnAwake)
      .Field("loop", &ParticleSystem::loop)
      .Field("burst", &ParticleSystem::burst)
      .Field("rate", &ParticleSystem::rate)
      .Field("lifetime", &ParticleSystem::lifetime)
      .Field("startSpeed", &ParticleSystem::startSpeed)
      .Field("startSize", &ParticleSystem::startSize)
      .Field("gravity", &ParticleSystem::gravity)
      .Field("color", &ParticleSystem::color)
      .Field("shape", &ParticleSystem::shape)
      .Field("maxParticles", &ParticleSystem::maxParticles);
  r.Register<Camera>("Camera")
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("backgroundColor", &Camera::backgroundColor);
}

}  // namespace engine
