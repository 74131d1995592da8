#include "herd/herd_grid.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "herd/dino.h"
#include "herd/dino_roster.h"

namespace {

// Bounds the grid's memory when dinosaurs stray far apart: the cells grow instead.
constexpr long MAX_CELLS = 1L << 18;

using DVec3 = glm::dvec3;

// Squared distance from point p to the segment a-b, in double as the physics' exact tests.
double PointSegmentDistanceSq(const engine::Vec3& p, const engine::Vec3& a, const engine::Vec3& b) {
  const DVec3 ab = DVec3(b) - DVec3(a), ap = DVec3(p) - DVec3(a);
  const double len2 = glm::dot(ab, ab);
  const double t = len2 > 0 ? std::clamp(glm::dot(ap, ab) / len2, 0.0, 1.0) : 0.0;
  const DVec3 d = ap - ab * t;
  return glm::dot(d, d);
}

// The closest points of segments p1-q1 and p2-q2 (either may be a point).
void ClosestPoints(const DVec3& p1, const DVec3& q1, const DVec3& p2, const DVec3& q2, DVec3& c1, DVec3& c2) {
  const DVec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const double a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
  constexpr double EPS = 1e-12;
  double s = 0, t = 0;
  if (a <= EPS && e <= EPS) {
    c1 = p1;
    c2 = p2;
    return;
  }
  if (a <= EPS) {
    t = std::clamp(f / e, 0.0, 1.0);
  } else {
    const double c = glm::dot(d1, r);
    if (e <= EPS) {
      s = std::clamp(-c / a, 0.0, 1.0);
    } else {
      const double b = glm::dot(d1, d2), denom = a * e - b * b;
      s = denom > EPS ? std::clamp((b * f - c * e) / denom, 0.0, 1.0) : 0.0;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0, 1.0);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0, 1.0);
      }
    }
  }
  c1 = p1 + d1 * s;
  c2 = p2 + d2 * t;
}

bool Usable(const HerdGrid::Body& body) {
  return body.collider->IsAlive() && body.collider->InPhysicsWorld();
}

// Herd-mates never touch as far as the physics goes.
bool Mates(uint32_t groupX, uint32_t groupY) { return groupX != 0 && groupX == groupY; }
bool Mates(const HerdGrid::Body& x, const HerdGrid::Body& y) { return Mates(x.group, y.group); }

// Most candidates of a crowded cell are plainly apart: no point of a shape is
// farther than its bound from its midpoint, so the pair's gap is at least the
// midpoints' distance less both bounds (a centimetre spare for rounding).
constexpr float CANDIDATE_SPARE = HerdGrid::KEEP_GAP + 0.01f;

engine::Vec3 Mid(const HerdGrid::Body& x) { return (x.a + x.b) * 0.5f; }
float Bound(const HerdGrid::Body& x) { return 0.5f * glm::length(x.b - x.a) + x.radius; }

bool PlainlyApart(const engine::Vec3& midX, float boundX, const engine::Vec3& midY, float boundY) {
  const engine::Vec3 between = midX - midY;
  const float limit = boundX + boundY + CANDIDATE_SPARE;
  return glm::dot(between, between) > limit * limit;
}

// TestPair's first test from the packed midpoints, a millimetre looser (its own
// sums round differently): a candidate it drops, TestPair would drop too.
bool PlainlyApartAcross(const engine::Vec3& midX, float reachX, const engine::Vec3& midY, float reachY) {
  const float dx = midX.x - midY.x, dz = midX.z - midY.z;
  const float limit = reachX + reachY + CANDIDATE_SPARE + 0.001f;
  return dx * dx + dz * dz > limit * limit;
}

// Reports the pair if the two shapes are within the keeping gap.
template <class Report>
void TestPair(const HerdGrid::Body& x, const HerdGrid::Body& y, Report& report) {
  // Across the ground no point of a shape is farther than its reach from its
  // midpoint: upright capsules that pass the midpoints' test by their height
  // are mostly apart here, without the exact test (the same spare).
  const engine::Vec3 across = (x.a + x.b - y.a - y.b) * 0.5f;
  const float limit = x.reach + y.reach + CANDIDATE_SPARE;
  if (across.x * across.x + across.z * across.z > limit * limit) return;
  DVec3 cx, cy;
  ClosestPoints(DVec3(x.a), DVec3(x.b), DVec3(y.a), DVec3(y.b), cx, cy);
  const DVec3 closest = cx - cy;
  const double distance = glm::length(closest);
  const double gap = distance - x.radius - y.radius;
  if (gap > HerdGrid::KEEP_GAP) return;
  const engine::Vec3 normal = distance > 1e-9 ? engine::Vec3(closest / distance) : engine::Vec3(0, 1, 0);
  const engine::Vec3 onY = engine::Vec3(cy) + normal * y.radius;
  const engine::Vec3 onX = engine::Vec3(cx) - normal * x.radius;
  report.Touching(x.key, y.key, gap <= HerdGrid::ENTER_GAP, (onX + onY) * 0.5f, normal);
}

// The same from the bodies alone.
template <class Report>
void TestCandidate(const HerdGrid::Body& x, const HerdGrid::Body& y, Report& report) {
  if (!PlainlyApart(Mid(x), Bound(x), Mid(y), Bound(y))) TestPair(x, y, report);
}

// Passes reports on in their order, a few behind: the physics reads both
// shapes' keys, scattered in memory, which are fetched meanwhile.
class LaggedReport {
 public:
  explicit LaggedReport(engine::TouchReport& report) : _report(report) {}
  ~LaggedReport() {
    for (; _sent < _queued; ++_sent) Send(_ring[_sent % LAG]);
  }
  void Touching(engine::ShapeKey a, engine::ShapeKey b, bool close, const engine::Vec3& point,
                const engine::Vec3& normalOnB) {
    __builtin_prefetch(a);
    __builtin_prefetch(b);
    if (_queued - _sent == LAG) Send(_ring[_sent++ % LAG]);
    _ring[_queued++ % LAG] = Pending{a, b, close, point, normalOnB};
  }

 private:
  static constexpr size_t LAG = 8;
  struct Pending {
    engine::ShapeKey a, b;
    bool close;
    engine::Vec3 point, normalOnB;
  };
  void Send(const Pending& p) { _report.Touching(p.a, p.b, p.close, p.point, p.normalOnB); }
  engine::TouchReport& _report;
  Pending _ring[LAG];
  size_t _queued = 0, _sent = 0;
};

}  // namespace

HerdGrid& HerdGrid::Of(engine::World& world) { return world.Registry<HerdGrid>(); }

void HerdGrid::Cover(engine::World& world) {
  _world = &world;
  _physics = &world.GetSystem<engine::PhysicsWorld>();
}

void HerdGrid::PackIfStale() {
  if (_packedVersion != _physics->ColliderVersion()) Pack(*_world);
}

int HerdGrid::CellX(float x) const {
  return std::clamp(static_cast<int>(std::floor((x - _minX) / _cell)), 0, _nx - 1);
}

int HerdGrid::CellZ(float z) const {
  return std::clamp(static_cast<int>(std::floor((z - _minZ) / _cell)), 0, _nz - 1);
}

bool HerdGrid::Shape(engine::Collider& c, int layer, Body& body) const {
  const auto placed = _physics->PlacedShapeOf(c);
  if (!placed) return false;
  const engine::ColliderShape& shape = placed->shape;
  const engine::Quat& rotation = placed->rotation;
  const engine::Vec3& centre = placed->center;
  body = Body{centre, centre, shape.radius, shape.radius, &c, placed->key, layer, c.group, NO_POSE};
  if (shape.kind == engine::ColliderShape::Kind::Capsule) {
    engine::Vec3 axis(0.0f);
    axis[shape.axis] = 1;
    axis = rotation * axis;
    const float half = std::max(0.0f, shape.height / 2 - shape.radius);
    body.a = centre - axis * half;
    body.b = centre + axis * half;
    body.reach += half * std::hypot(axis.x, axis.z);  // how far the segment leans out of its cell
    return true;
  }
  return shape.kind == engine::ColliderShape::Kind::Sphere;  // no dinosaur has a box; the grid's contract says so
}

void HerdGrid::Add(engine::Collider& c, int layer, uint32_t pose) {
  Body body;
  if (!Shape(c, layer, body)) return;
  body.pose = pose;
  if (body.reach > CELL) {
    _large.push_back(body);
  } else {
    _bodies.push_back(body);
  }
}

void HerdGrid::Pack(engine::World& world) {
  _packedVersion = _physics->ColliderVersion();
  _bodies.clear();
  _large.clear();
  const std::vector<engine::Ref<Dino>>& live = DinoRoster::Of(world).Live();
  // Slot i is live[i]'s object's pose, read again on demand: a new generation
  // drops the copies of the last packing's slots.
  _poses.resize(live.size());
  NewPoseEpoch(engine::Transform::ChangeToken());
  _carriers.clear();
  const engine::SceneObject* lastParent = nullptr;
  // The dinosaurs lie scattered in memory: each one's handle, component, object
  // and collider are fetched a few dinosaurs ahead of their reading.
  // A dinosaur's own collider handle and grid slot lie further into it than
  // its first lines, and the handle's life token is a separate allocation:
  // each is fetched at a step of its own.
  constexpr size_t HANDLE_AHEAD = 12, DINO_AHEAD = 8, TOKEN_AHEAD = 6, PARTS_AHEAD = 4, SHAPE_AHEAD = 2;
  for (size_t i = 0; i < live.size(); ++i) {
    if (i + HANDLE_AHEAD < live.size()) __builtin_prefetch(live[i + HANDLE_AHEAD].LifeTokenOf().get());
    if (i + DINO_AHEAD < live.size())
      if (const Dino* ahead = live[i + DINO_AHEAD].Get()) {
        __builtin_prefetch(ahead);
        __builtin_prefetch(reinterpret_cast<const char*>(ahead) + 64);
        __builtin_prefetch(&ahead->_collider);
        __builtin_prefetch(&ahead->_grid);
      }
    if (i + TOKEN_AHEAD < live.size())
      if (const Dino* ahead = live[i + TOKEN_AHEAD].Get()) __builtin_prefetch(ahead->_collider.LifeTokenOf().get());
    if (i + SHAPE_AHEAD < live.size())
      if (const Dino* ahead = live[i + SHAPE_AHEAD].Get())
        if (const engine::Collider* c = ahead->OwnCollider()) engine::PhysicsWorld::PrefetchPlacedShape(*c);
    if (i + PARTS_AHEAD < live.size())
      if (const Dino* ahead = live[i + PARTS_AHEAD].Get()) {
        ahead->Owner().PrefetchFrameFields();
        if (const engine::Collider* c = ahead->OwnCollider()) __builtin_prefetch(c);
      }
    Dino* d = live[i].Get();
    engine::SceneObject& o = d->Owner();
    const int layer = o.Layer();
    // The objects above the dinosaurs (see _carriers); most dinosaurs share their parent (the map).
    if (o.Parent() != lastParent) {
      lastParent = o.Parent();
      for (const engine::SceneObject* p = lastParent; p; p = p->Parent())
        if (std::find(_carriers.begin(), _carriers.end(), p) == _carriers.end()) _carriers.push_back(p);
    }
    const uint32_t pose = static_cast<uint32_t>(i);
    if (_poses[i].owner != &o) _poses[i].owner = &o;
    // A body on another object than its dinosaur's has its pose read from that object each time.
    auto add = [&](engine::Collider& c) { Add(c, layer, &c.Owner() == &o ? pose : NO_POSE); };
    if (layer == Layers::FOLLOWERS) {
      if (engine::Collider* c = d->OwnCollider(); c && c->InPhysicsWorld()) add(*c);
    } else if (layer == Layers::LEADERS && o.ActiveInHierarchy()) {
      // A leader's magnet is a second collider on its object.
      for (engine::Collider* c : o.GetComponents<engine::Collider>())
        if (c->InPhysicsWorld()) add(*c);
    }
    // Written only when it changed: a steady roster leaves the dinosaurs' lines clean.
    if (d->_grid != this) d->_grid = this;
    if (d->_gridPose != pose) d->_gridPose = pose;
  }
  // Cells over the occupied rectangle, sorted into place in one counting pass.
  _maxReach = 0;
  float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
  for (size_t i = 0; i < _bodies.size(); ++i) {
    const engine::Vec3 mid = (_bodies[i].a + _bodies[i].b) * 0.5f;
    if (i == 0) {
      minX = maxX = mid.x;
      minZ = maxZ = mid.z;
    }
    minX = std::min(minX, mid.x);
    maxX = std::max(maxX, mid.x);
    minZ = std::min(minZ, mid.z);
    maxZ = std::max(maxZ, mid.z);
    _maxReach = std::max(_maxReach, _bodies[i].reach);
  }
  _minX = minX;
  _minZ = minZ;
  _cell = CELL;
  auto cells = [&](float extent) { return static_cast<int>(std::floor(extent / _cell)) + 1; };
  while (static_cast<long>(cells(maxX - minX)) * cells(maxZ - minZ) > MAX_CELLS) _cell *= 2;
  _nx = cells(maxX - minX);
  _nz = cells(maxZ - minZ);
  _cellStart.assign(static_cast<size_t>(_nx) * static_cast<size_t>(_nz) + 1, 0);
  _cellOf.resize(_bodies.size());
  for (size_t i = 0; i < _bodies.size(); ++i) {
    const engine::Vec3 mid = (_bodies[i].a + _bodies[i].b) * 0.5f;
    _cellOf[i] = static_cast<uint32_t>(CellZ(mid.z) * _nx + CellX(mid.x));
    ++_cellStart[_cellOf[i] + 1];
  }
  for (size_t c = 1; c < _cellStart.size(); ++c) _cellStart[c] += _cellStart[c - 1];
  _scratch.resize(_bodies.size());
  _cursor.assign(_cellStart.begin(), _cellStart.end() - 1);
  for (size_t i = 0; i < _bodies.size(); ++i) _scratch[_cursor[_cellOf[i]]++] = _bodies[i];
  _bodies.swap(_scratch);
  _near.resize(_bodies.size());
  for (size_t i = 0; i < _bodies.size(); ++i) {
    const Body& b = _bodies[i];
    _near[i] = Near{Mid(b), Bound(b), b.radius, b.reach, b.group};
  }
}

template <class F>
void HerdGrid::ForEachIndexInBox(const engine::Vec3& lo, const engine::Vec3& hi, uint32_t first, F&& f) const {
  if (_bodies.empty()) return;
  // A shape is sorted by its midpoint: one reaching into the box lies within the widest reach of it.
  const int x0 = CellX(lo.x - _maxReach), x1 = CellX(hi.x + _maxReach);
  const int z0 = CellZ(lo.z - _maxReach), z1 = CellZ(hi.z + _maxReach);
  for (int z = z0; z <= z1; ++z) {
    const uint32_t begin = std::max(_cellStart[static_cast<size_t>(z * _nx + x0)], first);
    const uint32_t end = _cellStart[static_cast<size_t>(z * _nx + x1) + 1];
    for (uint32_t i = begin; i < end; ++i) f(i);
  }
}

template <class F>
void HerdGrid::ForEachInBox(const engine::Vec3& lo, const engine::Vec3& hi, uint32_t first, F&& f) const {
  ForEachIndexInBox(lo, hi, first, [&](uint32_t i) { f(_bodies[i]); });
}

template <bool CHECK_USABLE, class Visit>
void HerdGrid::VisitSphere(const engine::Vec3& centre, float radius, engine::LayerMask mask, Visit&& visit) const {
  // The shape before its collider: the collider sits elsewhere in memory, and
  // most candidates are out of reach anyway. `sure`: plainly in reach.
  auto test = [&](const Body& body, bool sure) {
    if (!(mask & engine::LayerBit(body.layer))) return;
    const double touch = static_cast<double>(radius) + body.radius;
    if (!sure && PointSegmentDistanceSq(centre, body.a, body.b) > touch * touch) return;
    // Not gone since the packing: a collider leaves the world before it dies, and
    // any collider leaving the world makes the query pack again, so a caller that
    // reads only the packed body needs no check.
    if (!CHECK_USABLE || Usable(body)) visit(body);
  };
  ForEachIndexInBox(centre - engine::Vec3(radius), centre + engine::Vec3(radius), 0, [&](uint32_t i) {
    const Near& n = _near[i];
    // (A negative radius is left to the exact test, which reads it as it always did.)
    if (!(radius >= 0)) return test(_bodies[i], false);
    const engine::Vec3 between = centre - n.mid;
    const float distanceSq = glm::dot(between, between);
    const float far = radius + n.bound + CANDIDATE_SPARE;
    if (distanceSq > far * far) return;
    // The midpoint is on the segment: one this near it is in reach (the same spare for rounding).
    const float near = radius + n.radius - CANDIDATE_SPARE;
    test(_bodies[i], near > 0 && distanceSq < near * near);
  });
  for (const Body& body : _large) test(body, false);
}

bool HerdGrid::OverlapSphere(const engine::Vec3& centre, float radius, engine::LayerMask mask,
                             std::vector<engine::Collider*>& out) {
  if (!Covering() || (mask & ~COVERED)) return false;
  out.clear();
  if (!(mask & COVERED)) return true;
  PackIfStale();
  VisitSphere<true>(centre, radius, mask, [&](const Body& body) { out.push_back(body.collider); });
  return true;
}

bool HerdGrid::OverlapSphere(const engine::Vec3& centre, float radius, engine::LayerMask mask,
                             std::vector<const Body*>& out) {
  if (!Covering() || (mask & ~COVERED)) return false;
  out.clear();
  if (!(mask & COVERED)) return true;
  PackIfStale();
  VisitSphere<false>(centre, radius, mask, [&](const Body& body) {
    assert(Usable(body));
    out.push_back(&body);
  });
  return true;
}

void HerdGrid::NewPoseEpoch(uint64_t now) {
  _poseClock = now;
  if (++_poseEpoch == 0) {  // wrapped: no old copy may pass as current
    for (Pose& p : _poses) p.positionEpoch = p.forwardEpoch = 0;
    _copyableEpoch = 0;
    _poseEpoch = 1;
  }
}

const engine::SceneObject& HerdGrid::ColliderOwner(const Body& body) { return body.collider->Owner(); }

bool HerdGrid::Carried(const engine::SceneObject& o) const {
  return std::find(_carriers.begin(), _carriers.end(), &o) != _carriers.end();
}

bool HerdGrid::Copyable(const engine::SceneObject& o) {
  // The hierarchy cannot change within a generation (a new parent ticks the
  // clock), and most dinosaurs share one parent: its answer is kept.
  const engine::SceneObject* parent = o.Parent();
  if (parent == _copyableParent && _copyableEpoch == _poseEpoch) return _copyable;
  _copyableParent = parent;
  _copyableEpoch = _poseEpoch;
  _copyable = true;
  for (const engine::SceneObject* p = parent; p && _copyable; p = p->Parent()) _copyable = Carried(*p);
  return _copyable;
}

engine::Vec3 HerdGrid::ReadPosition(const Body& body) {
  const engine::Vec3 position = OwnerOf(body).GetTransform().Position();
  if (body.pose < _poses.size() && Copyable(OwnerOf(body))) {
    _poses[body.pose].position = position;
    _poses[body.pose].positionEpoch = _poseEpoch;
  }
  return position;
}

engine::Vec3 HerdGrid::ReadForward(const Body& body) {
  const engine::Vec3 forward = OwnerOf(body).GetTransform().Forward();
  if (body.pose < _poses.size() && Copyable(OwnerOf(body))) {
    _poses[body.pose].forward = forward;
    _poses[body.pose].forwardEpoch = _poseEpoch;
  }
  return forward;
}

void HerdGrid::Moved(const Dino& dino, uint64_t before, Dino::PoseChange what) {
  // Its own copies of what changed go; the others stay current if nothing else
  // changed since they were read. (A world position composes the parents' pose
  // with the local position alone, a world rotation theirs with the local
  // rotation alone; a carrier's move is never known, below.)
  if (dino._gridPose < _poses.size()) {
    Pose& own = _poses[dino._gridPose];
    if (what != Dino::PoseChange::Rotation) own.positionEpoch = 0;
    if (what != Dino::PoseChange::Position) own.forwardEpoch = 0;
  }
  // A carrier's move moves what it carries without their ticks: never a known change.
  if (before == _poseClock && !Carried(dino.Owner())) _poseClock = engine::Transform::ChangeToken();
}

void HerdGrid::FindTouching(engine::TouchReport& physicsReport) {
  if (!_world) return;
  LaggedReport report(physicsReport);
  // The shapes as this step placed them.
  Pack(*_world);
  // Each pair once, from its first shape in packing order: deterministic for a seed.
  // Packed just now, inside the step: every shape is alive and in the world.
  for (size_t i = 0; i < _bodies.size(); ++i) {
    const Body& x = _bodies[i];
    const Near& nx = _near[i];
    const engine::Vec3 reach(x.reach + KEEP_GAP);
    ForEachIndexInBox(nx.mid - reach, nx.mid + reach, static_cast<uint32_t>(i + 1), [&](uint32_t j) {
      const Near& ny = _near[j];
      if (Mates(nx.group, ny.group) || PlainlyApart(nx.mid, nx.bound, ny.mid, ny.bound)) return;
      if (!PlainlyApartAcross(nx.mid, nx.reach, ny.mid, ny.reach)) TestPair(x, _bodies[j], report);
    });
  }
  for (size_t k = 0; k < _large.size(); ++k) {
    const Body& x = _large[k];
    const engine::Vec3 mid = Mid(x), reach(x.reach + KEEP_GAP);
    const float bound = Bound(x);
    ForEachIndexInBox(mid - reach, mid + reach, 0, [&](uint32_t j) {
      const Body& y = _bodies[j];
      const Near& ny = _near[j];
      if (Mates(x.group, ny.group) || PlainlyApart(mid, bound, ny.mid, ny.bound)) return;
      if (&y.collider->Owner() != &x.collider->Owner()) TestPair(x, y, report);
    });
    for (size_t m = k + 1; m < _large.size(); ++m)
      if (!Mates(x, _large[m])) TestCandidate(x, _large[m], report);
  }
}

void HerdGrid::FindTouchingOf(engine::Collider& collider, engine::TouchReport& report) {
  const int layer = collider.Owner().Layer();
  if (!_world || !(COVERED & engine::LayerBit(layer)) || !collider.InPhysicsWorld()) return;
  PackIfStale();
  Body x;
  if (!Shape(collider, layer, x)) return;
  auto test = [&](const Body& y) {
    if (y.collider != &collider && Usable(y)) TestCandidate(x, y, report);
  };
  const engine::Vec3 mid = (x.a + x.b) * 0.5f, reach(x.reach + KEEP_GAP);
  ForEachInBox(mid - reach, mid + reach, 0, test);
  for (const Body& y : _large) test(y);
}

void HerdGrid::ForEachNear(const engine::Vec3& lo, const engine::Vec3& hi, uint32_t mask, Visitor& visitor) {
  if (!_world) return;
  PackIfStale();
  auto visit = [&](const Body& body) {
    if (!(mask & engine::LayerBit(body.layer)) || !Usable(body)) return;
    const engine::Vec3 mid = (body.a + body.b) * 0.5f;
    // The shape's own box, against the asked one.
    const engine::Vec3 reach = glm::abs(body.b - body.a) * 0.5f + engine::Vec3(body.radius);
    if (glm::any(glm::lessThan(mid + reach, lo)) || glm::any(glm::greaterThan(mid - reach, hi))) return;
    visitor.Visit(*body.collider);
  };
  ForEachInBox(lo, hi, 0, visit);
  for (const Body& body : _large) visit(body);
}
