#include "engine/render/mesh_renderer.h"

#include "engine/data/component_registry.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/scene/enabled_list.h"
#include "engine/scene/scene_object.h"

namespace engine {

void MeshRenderer::OnEnable() { EnabledList<MeshRenderer>::Enabled(*this, _enabledMark); }

void MeshRenderer::OnDisable() { EnabledList<MeshRenderer>::Disabled(_enabledMark); }

std::vector<MeshRenderer*> MeshRenderer::All(const World& world) { return EnabledList<MeshRenderer>::Of(world); }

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
