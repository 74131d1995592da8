#include "engine/navigation/nav_mesh_build_input.h"

namespace engine {

namespace {

// FNV-1a over the raw bytes: the digest only has to tell inputs apart.
struct Digest {
  uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  void Float(float f) {
    if (f == 0.0f) f = 0.0f;  // -0 and +0 are the same geometry
    Bytes(&f, sizeof f);
  }
  void Vec(const Vec3& v) { Float(v.x), Float(v.y), Float(v.z); }
  void Size(size_t n) {
    const uint64_t v = n;
    Bytes(&v, sizeof v);
  }
};

}  // namespace

uint64_t NavMeshBuildInput::Fingerprint() const {
  Digest d;
  d.Size(groundRects.size());
  for (const NavMeshGroundRect& r : groundRects) d.Vec(r.center), d.Float(r.size.x), d.Float(r.size.y);
  d.Size(groundVertices.size());
  for (const Vec3& v : groundVertices) d.Vec(v);
  d.Size(groundIndices.size());
  if (!groundIndices.empty()) d.Bytes(groundIndices.data(), groundIndices.size() * sizeof(int));
  d.Size(obstacles.size());
  for (const NavMeshObstacleBox& b : obstacles) d.Vec(b.center), d.Vec(b.halfExtents), d.Float(b.yawDegrees);
  return d.h;
}

}  // namespace engine
