#pragma once
// HerdGrid: the flock's neighbour queries over a uniform grid of the followers'
// capsules, instead of one physics broadphase walk per member and frame.
//
// Every dinosaur enrols at its creation step. On the first query of a frame the
// grid packs the capsules of every enrolled follower and dragon (layer
// FOLLOWERS, one collider each, as the herd's templates have them) that is in
// the physics world, at their current poses: what the physics queries see at
// that moment, because the herd turns their auto-sync off (HerdPhysics). After
// HerdPhysics' own sync it packs again at the next query. The grid answers only
// once HerdPhysics has arranged the world (where every collider on FOLLOWERS is
// a dinosaur's) and only for masks within FOLLOWERS; otherwise the caller asks
// the physics.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/physics/physics_query.h"

namespace engine {
class Collider;
class World;
}  // namespace engine
class Dino;

class HerdGrid {
 public:
  // Side of a cell in metres: a member's neighbourhood (2 m, plus the capsules'
  // radii) spans at most two cells in each direction.
  static constexpr float CELL = 2.5f;

  // The grid of `world` (a world registry).
  static HerdGrid& Of(engine::World& world);

  void Enrol(Dino& dino);
  // Called by HerdPhysics::Arrange: from now on FOLLOWERS holds dinosaurs only.
  void Cover() { _covering = true; }
  // The next query packs the capsules again (their poses changed in the physics).
  void Invalidate() { _packedFrame = -1; }

  // Colliders on `mask` whose capsule touches the sphere (centre, radius), as an
  // overlap query that includes triggers would find them (order aside). False,
  // with `out` untouched, when the grid cannot answer for `mask`.
  bool OverlapSphere(engine::World& world, const engine::Vec3& centre, float radius, engine::LayerMask mask,
                     std::vector<engine::Collider*>& out);

 private:
  struct Capsule {
    engine::Vec3 a, b;  // segment end points, world space
    float radius;
    engine::Collider* collider;  // valid for the frame it was packed in
  };
  void Pack(engine::World& world);

  std::vector<engine::Ref<Dino>> _roster;
  bool _covering = false;
  long _packedFrame = -1;
  // Packed capsules sorted by cell; _cellStart[c] .. _cellStart[c + 1] are cell c's.
  std::vector<Capsule> _capsules;
  std::vector<uint32_t> _cellStart;
  // Scratch of the packing: each capsule's cell, the write position per cell.
  std::vector<uint32_t> _cellOf, _cursor;
  std::vector<Capsule> _scratch;
  float _minX = 0, _minZ = 0, _cell = CELL;
  int _nx = 0, _nz = 0;
  float _maxRadius = 0;
};
