// The flock's neighbour grid finds exactly the colliders a physics overlap
// query finds on the followers' layer, and leaves other layers to the physics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/nav_mesh_builder.h"
#include "engine/navigation/nav_mesh_system.h"
#include "engine/physics/collider.h"
#include "herd/herd_grid.h"
#include "herd_fixture.h"

using engine::Vec3;

namespace {

std::vector<engine::Collider*> Sorted(std::vector<engine::Collider*> v) {
  std::sort(v.begin(), v.end());
  return v;
}

using DVec3 = glm::dvec3;

struct Segment {
  DVec3 a, b;
  double radius;
};

Segment SegmentOf(const engine::PhysicsWorld::PlacedShape& placed) {
  const engine::ColliderShape& shape = placed.shape;
  engine::Vec3 axis(0.0f);
  axis[shape.axis] = 1;
  const DVec3 half = DVec3(placed.rotation * axis) *
                     (shape.kind == engine::ColliderShape::Kind::Capsule ? std::max(0.0, shape.height / 2.0 - shape.radius) : 0.0);
  return {DVec3(placed.center) - half, DVec3(placed.center) + half, shape.radius};
}

double PointSegmentDistance(const DVec3& p, const Segment& s) {
  const DVec3 ab = s.b - s.a;
  const double len2 = glm::dot(ab, ab);
  const double t = len2 > 0 ? std::clamp(glm::dot(p - s.a, ab) / len2, 0.0, 1.0) : 0.0;
  return glm::length(p - (s.a + ab * t));
}

// The gap between two swept segments, found by narrowing down the nearest
// point on x (the distance to y is convex along x): slow but plainly right.
double Gap(const Segment& x, const Segment& y) {
  double lo = 0, hi = 1;
  auto at = [&](double s) { return PointSegmentDistance(x.a + (x.b - x.a) * s, y); };
  for (int i = 0; i < 100; ++i) {
    const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
    (at(m1) < at(m2) ? hi : lo) = at(m1) < at(m2) ? m2 : m1;
  }
  return at((lo + hi) / 2) - x.radius - y.radius;
}

struct PairLog : engine::TouchReport {
  std::map<std::pair<engine::ShapeKey, engine::ShapeKey>, int> seen;  // (lower key first) -> times
  std::map<std::pair<engine::ShapeKey, engine::ShapeKey>, bool> close;
  void Touching(engine::ShapeKey a, engine::ShapeKey b, bool isClose, const Vec3&, const Vec3&) override {
    const auto key = std::minmax(a, b);
    ++seen[key];
    close[key] = isClose;
  }
};

}  // namespace

TEST(HerdGrid, FindsWhatThePhysicsFindsOnTheFollowersLayer) {
  herd_test::HerdScene s(false);
  engine::Random rng(7);
  for (int i = 0; i < 300; ++i) {
    auto* f = s.Follower(1, Vec3(rng.Range(-30.0f, 30.0f), 0, rng.Range(-30.0f, 30.0f)));
    // Scaled and turned ones too: the capsule grows and leans with its object.
    if (i % 7 == 0) f->GetTransform().SetLocalScale(Vec3(1.5f));
    if (i % 11 == 0) f->GetTransform().SetEulerAngles(Vec3(90, 0, 0));
  }
  s.Steps(30);  // spawn tweens done
  auto& physics = s.world.GetSystem<engine::PhysicsWorld>();
  physics.SyncTransforms();
  HerdGrid& grid = HerdGrid::Of(s.world);
  const engine::LayerMask followers = engine::LayerBit(HerdPhysics::LAYER_FOLLOWERS);
  std::vector<engine::Collider*> fromGrid, fromPhysics;
  int nonEmpty = 0;
  for (int q = 0; q < 200; ++q) {
    const Vec3 p(rng.Range(-35.0f, 35.0f), rng.Range(-1.0f, 2.0f), rng.Range(-35.0f, 35.0f));
    const float radius = rng.Range(0.5f, 4.0f);
    ASSERT_TRUE(grid.OverlapSphere(p, radius, followers, fromGrid));
    physics.OverlapSphere(p, radius, fromPhysics, followers, engine::QueryTriggers::Collide);
    EXPECT_EQ(Sorted(fromGrid), Sorted(fromPhysics)) << "query at " << p.x << "," << p.y << "," << p.z << " r " << radius;
    nonEmpty += !fromPhysics.empty();
  }
  EXPECT_GT(nonEmpty, 50) << "the queries should meet followers";

  // Other layers are the physics' to answer.
  EXPECT_FALSE(grid.OverlapSphere(Vec3(0.0f), 2, followers | engine::LayerBit(HerdPhysics::LAYER_BUILDINGS),
                                  fromGrid));
  // A destroyed follower drops out at once, before the next packing.
  physics.OverlapSphere(Vec3(0.0f), 40, fromPhysics, followers, engine::QueryTriggers::Collide);
  ASSERT_FALSE(fromPhysics.empty());
  engine::Collider* gone = fromPhysics.front();
  s.world.DestroyImmediate(&gone->Owner());
  ASSERT_TRUE(grid.OverlapSphere(gone->GetTransform().Position(), 40, followers, fromGrid));
  EXPECT_EQ(std::count(fromGrid.begin(), fromGrid.end(), gone), 0);
}

// The poses the flock and the spacing read through the grid are what the
// neighbours' transforms say at the moment of the read: a move or a turn the
// grid is told of, one it is not told of, and one of each in turn.
TEST(HerdGrid, PosesAreTheTransformsOwnAtEveryRead) {
  herd_test::HerdScene s(false);
  std::vector<DinoFollower*> members;
  for (int i = 0; i < 12; ++i) members.push_back(s.Follower(1, Vec3(0.6f * static_cast<float>(i % 4), 0, 0.6f * (i / 4))));
  s.Steps(30);
  HerdGrid& grid = HerdGrid::Of(s.world);
  const engine::LayerMask followers = engine::LayerBit(HerdPhysics::LAYER_FOLLOWERS);
  std::vector<const HerdGrid::Body*> found;
  auto expectCurrent = [&](const char* after) {
    ASSERT_TRUE(grid.OverlapSphere(Vec3(1, 0, 0.6f), 6, followers, found));
    ASSERT_EQ(found.size(), members.size()) << after;
    for (const HerdGrid::Body* b : found) {
      const engine::Transform& t = grid.OwnerOf(*b).GetTransform();
      EXPECT_EQ(grid.PositionOf(*b), t.Position()) << after;
      EXPECT_EQ(grid.ForwardOf(*b), t.Forward()) << after;
    }
  };
  expectCurrent("the packing");
  expectCurrent("a second read of the copies");
  auto& told = members[3]->GetTransform();
  // Told of the part that changed: the other part's copy stays, the changed one goes.
  using Change = Dino::PoseChange;
  auto tellOf = [&](Change what, auto&& write, const char* after) {
    const uint64_t before = engine::Transform::ChangeToken();
    write();
    members[3]->NoteMoved(before, what);
    expectCurrent(after);
  };
  tellOf(Change::Position, [&] { told.SetPosition(told.Position() + Vec3(0.3f, 0, 0.1f)); }, "a told move");
  tellOf(Change::Rotation, [&] { told.SetRotation(engine::QuatFromYaw(35)); }, "a told turn");
  tellOf(Change::Rotation, [&] { told.SetLocalEulerAngles(Vec3(0, -20, 0)); }, "a told local turn");
  tellOf(Change::Both, [&] {
    told.SetPosition(told.Position() - Vec3(0.1f, 0, 0));
    told.SetRotation(engine::QuatFromYaw(5));
  }, "a told move and turn");
  members[7]->GetTransform().SetPosition(members[7]->GetTransform().Position() + Vec3(0, 0, 0.2f));
  members[8]->GetTransform().SetRotation(engine::QuatFromYaw(-40));
  expectCurrent("moves the grid was not told of");
  // Told of one move right after one it was not told of: the other one counts too.
  members[5]->GetTransform().SetRotation(engine::QuatFromYaw(25));
  const uint64_t again = engine::Transform::ChangeToken();
  told.SetRotation(engine::QuatFromYaw(70));
  members[3]->NoteMoved(again, Change::Rotation);
  expectCurrent("a told move after an untold one");
  // One dinosaur carried by another: the carrier's told moves move it too.
  members[10]->Owner().SetParent(&members[9]->Owner());
  // A carrier's turn swings what it carries: a new position, though the turn was the carrier's alone.
  members[10]->GetTransform().SetLocalPosition(Vec3(1, 0, 0));
  auto carrierStep = [&](const char* after) {
    uint64_t token = engine::Transform::ChangeToken();
    members[9]->GetTransform().SetPosition(members[9]->GetTransform().Position() + Vec3(0.05f, 0, 0));
    members[9]->NoteMoved(token, Change::Position);
    expectCurrent(after);
    token = engine::Transform::ChangeToken();
    members[9]->GetTransform().SetRotation(members[9]->GetTransform().Rotation() * engine::QuatFromYaw(30));
    members[9]->NoteMoved(token, Change::Rotation);
    expectCurrent(after);
  };
  expectCurrent("a new parent");
  carrierStep("the carrier's told move and turn, before a packing");
  s.Steps(1);
  expectCurrent("a packing with the carrier");
  carrierStep("the carrier's told move and turn after a packing");
}

// Exactly the pairs within the keeping gap, each once, "close" within the
// entering gap: upright, lying, leaning and scaled capsules packed tight, so
// many pairs lie just either side of both gaps.
TEST(HerdGrid, ReportsEveryPairWithinTheKeepingGapAndNoOther) {
  herd_test::HerdScene s(false);
  engine::Random rng(5);
  std::vector<engine::Collider*> colliders;
  for (int i = 0; i < 240; ++i) {
    auto* f = s.Follower(1, Vec3(rng.Range(-5.0f, 5.0f), rng.Range(-0.3f, 0.3f), rng.Range(-5.0f, 5.0f)));
    engine::Transform& t = f->GetTransform();
    switch (i % 5) {
      case 1: t.SetEulerAngles(Vec3(90, rng.Range(0.0f, 360.0f), 0)); break;  // lying
      case 2: t.SetEulerAngles(Vec3(rng.Range(10.0f, 60.0f), rng.Range(0.0f, 360.0f), 0)); break;  // leaning
      case 3: t.SetLocalScale(Vec3(rng.Range(0.6f, 1.6f))); break;
      default: break;
    }
    colliders.push_back(f->Owner().GetComponent<engine::Collider>());
  }
  s.Steps(30);  // spawn tweens done
  // Some herd-mates among them: those never touch.
  for (size_t i = 0; i < colliders.size(); ++i) colliders[i]->SetGroup(i % 3 == 0 ? 0 : 10 + static_cast<uint32_t>(i % 4));
  s.Steps(1);
  auto& physics = s.world.GetSystem<engine::PhysicsWorld>();
  PairLog log;
  HerdGrid::Of(s.world).FindTouching(log);

  constexpr double SPARE = 1e-5;  // the exact test's rounding, far below any gap that matters here
  int touching = 0, nearKeep = 0, nearEnter = 0;
  for (size_t i = 0; i < colliders.size(); ++i)
    for (size_t j = i + 1; j < colliders.size(); ++j) {
      const auto pi = physics.PlacedShapeOf(*colliders[i]), pj = physics.PlacedShapeOf(*colliders[j]);
      ASSERT_TRUE(pi && pj);
      const auto key = std::minmax(pi->key, pj->key);
      const bool mates = colliders[i]->group != 0 && colliders[i]->group == colliders[j]->group;
      const double gap = Gap(SegmentOf(*pi), SegmentOf(*pj));
      const auto found = log.seen.find(key);
      const int times = found == log.seen.end() ? 0 : found->second;
      nearKeep += std::abs(gap - HerdGrid::KEEP_GAP) < 0.02;
      nearEnter += std::abs(gap - HerdGrid::ENTER_GAP) < 0.01;
      if (mates || gap > HerdGrid::KEEP_GAP + SPARE) {
        EXPECT_EQ(times, 0) << "pair " << i << "-" << j << " gap " << gap << (mates ? " (mates)" : "");
      } else if (gap < HerdGrid::KEEP_GAP - SPARE) {
        ++touching;
        ASSERT_EQ(times, 1) << "pair " << i << "-" << j << " gap " << gap;
        if (std::abs(gap - HerdGrid::ENTER_GAP) > SPARE) {
          EXPECT_EQ(log.close[key], gap <= HerdGrid::ENTER_GAP) << gap;
        }
      }
    }
  EXPECT_GT(touching, 200);
  EXPECT_GT(nearKeep, 30) << "pairs should lie either side of the keeping gap";
  EXPECT_GT(nearEnter, 15) << "pairs should lie either side of the entering gap";
}

namespace {
// A member whose follow step the test takes itself, between two reads of the grid.
struct SteppedMember : DinoFollower {
  void Step() { FollowStep(); }
};
}  // namespace

// The agent that takes over a member beyond the band puts it on the mesh, a
// write of the member's pose the grid learns of from the member: the next read
// of its copy is its new place, in the same step.
TEST(HerdGrid, APoseCopyFollowsTheAgentsPlacementAtTheHandOver) {
  herd_test::HerdScene s;
  engine::NavMeshBuildInput ground;
  ground.groundRects.push_back({Vec3(0.0f), engine::Vec2(100.0f)});
  engine::NavMeshBuildResult mesh = engine::BuildNavMesh(ground, {});
  ASSERT_TRUE(mesh) << mesh.error;
  ASSERT_TRUE(s.world.GetSystem<engine::NavMeshSystem>().SetNavMesh(mesh.mesh));
  DinoLeader* l = s.Leader(1, {0, 0, 0});
  auto* f = s.Follower<SteppedMember>(1, {0, 0, -30}, "Follower", true);
  DinoFollower* mate = s.Member(l);
  s.Seconds(0.6f);
  f->JoinTeam(l);
  // Above the ground, 13 m out: the agent will set it down on the mesh.
  f->GetTransform().SetPosition(f->FollowPoint() + Vec3(13, 0.8f, 0));
  mate->GetTransform().SetPosition(f->GetTransform().Position() + Vec3(0.5f, 0, 0));
  s.Steps(1);
  ASSERT_TRUE(f->Agent()->Enabled());
  f->Agent()->SetEnabled(false);  // as after a walk back into the band
  f->GetTransform().SetPosition(f->FollowPoint() + Vec3(13, 0.8f, 0));
  HerdGrid& grid = HerdGrid::Of(s.world);
  std::vector<const HerdGrid::Body*> found;
  auto readAll = [&] {
    EXPECT_TRUE(grid.OverlapSphere(f->GetTransform().Position(), 4, engine::LayerBit(HerdPhysics::LAYER_FOLLOWERS), found));
    EXPECT_EQ(found.size(), 2u);
    for (const HerdGrid::Body* b : found) {
      const engine::Transform& t = grid.OwnerOf(*b).GetTransform();
      EXPECT_EQ(grid.PositionOf(*b), t.Position());
      EXPECT_EQ(grid.ForwardOf(*b), t.Forward());
    }
  };
  readAll();
  const Vec3 before = f->GetTransform().Position();
  f->Step();
  ASSERT_TRUE(f->Agent()->Enabled());
  ASSERT_NE(f->GetTransform().Position(), before) << "the placement should move the member";
  readAll();
}
