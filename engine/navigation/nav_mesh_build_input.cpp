#include "engine/navigation/nav_mesh_build_input.h"

#include "engine/core/fnv_hash.h"

namespace engine {

namespace {

// The raw bytes of the geometry: the digest only has to tell inputs apart.
struct Digest : FnvHash {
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
  return d.value;
}

}  // namespace engine
