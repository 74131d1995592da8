/*
 * Ties the render components to the template loader and keeps mesh renderers in their world's
 * enabled list. The enable and disable hooks maintain that list and All reads it back, so drawing
 * needs no walk through the scene. The part reader turns one JSON object into a MeshPart by
 * handing the values to the readers of their field types. Registration binds key names to members
 * of the renderer, the particle system and the camera.
 */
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

// A linear search in which the first of several equal names wins. The pointer goes into the parts
// vector, so it dangles once that vector is resized or reassigned.
MeshPart* MeshRenderer::FindPart(const std::string& name) {
  for (MeshPart& p : parts)
    if (p.name == name) return &p;
  return nullptr;
}

// Errors start with "/key: " so the loader's message points at the key itself.
bool FieldTraits<MeshPart>::Read(const nlohmann::json& j, MeshPart& out, FieldContext& ctx, std::string& error) {
  if (!j.is_object()) return error = "expected a part {\"mesh\": …, \"size\": …}", false;
  // Filled on the side so that a failed read leaves `out` untouched. Keys left out keep the
  // defaults: an empty object gives a unit cube in the renderer's colour.
  MeshPart p;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    std::string inner;
    bool ok = true;
    if (key == "name") {
      ok = FieldTraits<std::string>::Read(*it, p.name, ctx, inner);
    } else if (key == "mesh") {
      ok = FieldTraits<MeshShape>::Read(*it, p.mesh, ctx, inner);
    } else if (key == "position") {
      ok = FieldTraits<Vec3>::Read(*it, p.position, ctx, inner);
    } else if (key == "rotation") {
      ok = FieldTraits<Quat>::Read(*it, p.rotation, ctx, inner);
    } else if (key == "size") {
      ok = FieldTraits<Vec3>::Read(*it, p.size, ctx, inner);
    } else if (key == "color") {
      ok = FieldTraits<Color>::Read(*it, p.color, ctx, inner);
      // Giving the key is what counts, not its value: a part written in white stays white when the
      // renderer is repainted.
      p.ownColor = true;
    } else if (key == "textureScale") {
      ok = FieldTraits<Vec2>::Read(*it, p.textureScale, ctx, inner);
    } else if (key == "textureOffset") {
      ok = FieldTraits<Vec2>::Read(*it, p.textureOffset, ctx, inner);
    } else {
      // Kind() starts with "part ", five characters, so the message lists just the braces with the
      // key names.
      return error = "/" + key + ": unknown key of a part (a part has " + Kind().substr(5) + ")", false;
    }
    if (!ok) return error = "/" + key + ": " + inner, false;
  }
  out = std::move(p);
  return true;
}

void RegisterRenderComponents() {
  auto& r = ComponentRegistry::Instance();
  // These strings are the keys templates use, so renaming one breaks the templates that carry it.
  r.Register<MeshRenderer>("MeshRenderer")
      .Field("mesh", &MeshRenderer::mesh)
      .Field("color", &MeshRenderer::color)
      .Field("center", &MeshRenderer::center)
      .Field("size", &MeshRenderer::size)
      .Field("textureScale", &MeshRenderer::textureScale)
      .Field("textureOffset", &MeshRenderer::textureOffset)
      .Field("parts", &MeshRenderer::parts, kMaxMeshParts);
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
