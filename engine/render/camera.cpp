#include "engine/render/camera.h"

#include <algorithm>
#include <vector>

#include "engine/scene/enabled_list.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace engine {

void Camera::OnEnable() { EnabledList<Camera>::Enabled(*this, _enabledMark); }

void Camera::OnDisable() { EnabledList<Camera>::Disabled(_enabledMark); }

Camera* Camera::Main(const World& world) {
  Camera* first = nullptr;
  for (Camera* c : EnabledList<Camera>::Of(world)) {
    if (c->Owner().CompareTag("MainCamera")) return c;
    if (!first) first = c;
  }
  return first;
}

Mat4 Camera::ViewMatrix() const {
  const Transform& t = GetTransform();
  const Vec3 eye = t.Position();
  // The game's convention puts +X on the right when looking along +Z with y up
  // (yaw 90 faces +X), as left-handed engines do; OpenGL's right-handed view
  // would show it on the left, so the view mirrors x. Renderers flip the
  // front-face winding to match.
  return glm::scale(Mat4(1.0f), Vec3(-1.0f, 1.0f, 1.0f)) * glm::lookAt(eye, eye + t.Forward(), t.Up());
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
  const float fov = std::clamp(fieldOfView, 1.0f, 179.0f);
  return glm::perspective(glm::radians(fov), aspect > 0 ? aspect : 1.0f, nearClipPlane, farClipPlane);
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world, float w, float h) const {
  const Vec4 clip = ProjectionMatrix(w / h) * ViewMatrix() * Vec4(world, 1.0f);
  const Vec3 toPoint = world - GetTransform().Position();
  const float depth = glm::dot(toPoint, GetTransform().Forward());
  if (std::abs(clip.w) < 1e-6f) return Vec3(w * 0.5f, h * 0.5f, depth);
  const Vec3 ndc = Vec3(clip) / clip.w;
  // Behind the camera the projection mirrors; callers test z < 0 first.
  return Vec3((ndc.x * 0.5f + 0.5f) * w, (ndc.y * 0.5f + 0.5f) * h, depth);
}

Ray Camera::ScreenPointToRay(const Vec2& pixel, float w, float h) const {
  const Mat4 inv = glm::inverse(ProjectionMatrix(w / h) * ViewMatrix());
  const Vec2 ndc(pixel.x / w * 2.0f - 1.0f, pixel.y / h * 2.0f - 1.0f);
  Vec4 nearP = inv * Vec4(ndc, -1.0f, 1.0f);
  Vec4 farP = inv * Vec4(ndc, 1.0f, 1.0f);
  nearP /= nearP.w;
  farP /= farP.w;
  return Ray{Vec3(nearP), glm::normalize(Vec3(farP - nearP))};
}

}  // namespace engine
