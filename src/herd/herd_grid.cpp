#include "herd/herd_grid.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/collider.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "game/layers.h"
#include "herd/dino.h"

namespace {

constexpr engine::LayerMask COVERED = engine::LayerBit(Layers::FOLLOWERS);
// Bounds the grid's memory when dinosaurs stray far apart: the cells grow instead.
constexpr long MAX_CELLS = 1L << 18;

// Squared distance from point p to the segment a-b, in double as the physics' exact tests.
double PointSegmentDistanceSq(const engine::Vec3& p, const engine::Vec3& a, const engine::Vec3& b) {
  const glm::dvec3 ab = glm::dvec3(b) - glm::dvec3(a), ap = glm::dvec3(p) - glm::dvec3(a);
  const double len2 = glm::dot(ab, ab);
  const double t = len2 > 0 ? std::clamp(glm::dot(ap, ab) / len2, 0.0, 1.0) : 0.0;
  const glm::dvec3 d = ap - ab * t;
  return glm::dot(d, d);
}

}  // namespace

HerdGrid& HerdGrid::Of(engine::World& world) { return world.Registry<HerdGrid>(); }

void HerdGrid::Enrol(Dino& dino) { _roster.emplace_back(&dino); }

void HerdGrid::Pack(engine::World& world) {
  _packedFrame = world.GetTime().FrameCount();
  std::erase_if(_roster, [](const engine::Ref<Dino>& d) { return !d; });
  _capsules.clear();
  _maxRadius = 0;
  float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
  for (const engine::Ref<Dino>& ref : _roster) {
    Dino* d = ref.Get();
    engine::SceneObject& o = d->Owner();
    engine::Collider* c = d->OwnCollider();
    if (o.Layer() != Layers::FOLLOWERS || !c || !c->InPhysicsWorld()) continue;
    const engine::Transform& t = o.GetTransform();
    const engine::Vec3 scale = t.LossyScale();
    const engine::ColliderShape shape = c->Shape(scale);
    const engine::Quat rotation = t.Rotation();
    const engine::Vec3 centre = t.Position() + rotation * (c->center * scale);
    Capsule cap{centre, centre, shape.radius, c};
    float reach = shape.radius;
    if (shape.kind == engine::ColliderShape::Kind::Capsule) {
      engine::Vec3 axis(0.0f);
      axis[shape.axis] = 1;
      axis = rotation * axis;
      const float half = std::max(0.0f, shape.height / 2 - shape.radius);
      cap.a = centre - axis * half;
      cap.b = centre + axis * half;
      reach += half * std::hypot(axis.x, axis.z);  // how far the segment leans out of its cell
    } else if (shape.kind != engine::ColliderShape::Kind::Sphere) {
      continue;  // no follower has a box; the grid's contract says so
    }
    _maxRadius = std::max(_maxRadius, reach);
    if (_capsules.empty()) {
      minX = maxX = centre.x;
      minZ = maxZ = centre.z;
    }
    minX = std::min(minX, centre.x);
    maxX = std::max(maxX, centre.x);
    minZ = std::min(minZ, centre.z);
    maxZ = std::max(maxZ, centre.z);
    _capsules.push_back(cap);
  }
  // Cells over the occupied rectangle, sorted into place in one counting pass.
  _minX = minX;
  _minZ = minZ;
  _cell = CELL;
  auto cells = [&](float extent) { return static_cast<int>(std::floor(extent / _cell)) + 1; };
  while (static_cast<long>(cells(maxX - minX)) * cells(maxZ - minZ) > MAX_CELLS) _cell *= 2;
  _nx = cells(maxX - minX);
  _nz = cells(maxZ - minZ);
  _cellStart.assign(static_cast<size_t>(_nx) * static_cast<size_t>(_nz) + 1, 0);
  _cellOf.resize(_capsules.size());
  for (size_t i = 0; i < _capsules.size(); ++i) {
    const engine::Vec3 mid = (_capsules[i].a + _capsules[i].b) * 0.5f;
    const int cx = std::clamp(static_cast<int>(std::floor((mid.x - _minX) / _cell)), 0, _nx - 1);
    const int cz = std::clamp(static_cast<int>(std::floor((mid.z - _minZ) / _cell)), 0, _nz - 1);
    _cellOf[i] = static_cast<uint32_t>(cz * _nx + cx);
    ++_cellStart[_cellOf[i] + 1];
  }
  for (size_t c = 1; c < _cellStart.size(); ++c) _cellStart[c] += _cellStart[c - 1];
  _scratch.resize(_capsules.size());
  _cursor.assign(_cellStart.begin(), _cellStart.end() - 1);
  for (size_t i = 0; i < _capsules.size(); ++i) _scratch[_cursor[_cellOf[i]]++] = _capsules[i];
  _capsules.swap(_scratch);
}

bool HerdGrid::OverlapSphere(engine::World& world, const engine::Vec3& centre, float radius, engine::LayerMask mask,
                             std::vector<engine::Collider*>& out) {
  if (!_covering || (mask & ~COVERED)) return false;
  out.clear();
  if (!(mask & COVERED)) return true;
  if (_packedFrame != world.GetTime().FrameCount()) Pack(world);
  if (_capsules.empty()) return true;
  const float reach = radius + _maxRadius;
  const int x0 = std::clamp(static_cast<int>(std::floor((centre.x - reach - _minX) / _cell)), 0, _nx - 1);
  const int x1 = std::clamp(static_cast<int>(std::floor((centre.x + reach - _minX) / _cell)), 0, _nx - 1);
  const int z0 = std::clamp(static_cast<int>(std::floor((centre.z - reach - _minZ) / _cell)), 0, _nz - 1);
  const int z1 = std::clamp(static_cast<int>(std::floor((centre.z + reach - _minZ) / _cell)), 0, _nz - 1);
  for (int z = z0; z <= z1; ++z) {
    const uint32_t begin = _cellStart[static_cast<size_t>(z * _nx + x0)];
    const uint32_t end = _cellStart[static_cast<size_t>(z * _nx + x1) + 1];
    for (uint32_t i = begin; i < end; ++i) {
      const Capsule& cap = _capsules[i];
      if (!cap.collider->IsAlive() || !cap.collider->InPhysicsWorld()) continue;  // gone since the packing
      const double touch = static_cast<double>(radius) + cap.radius;
      if (PointSegmentDistanceSq(centre, cap.a, cap.b) <= touch * touch) out.push_back(cap.collider);
    }
  }
  return true;
}
