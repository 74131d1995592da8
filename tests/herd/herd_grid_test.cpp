// The flock's neighbour grid finds exactly the colliders a physics overlap
// query finds on the followers' layer, and leaves other layers to the physics.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "herd/herd_grid.h"
#include "herd_fixture.h"

using engine::Vec3;

namespace {

std::vector<engine::Collider*> Sorted(std::vector<engine::Collider*> v) {
  std::sort(v.begin(), v.end());
  return v;
}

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
// neighbours' transforms say at the moment of the read: a move the grid is told
// of, one it is not told of, and one of each in turn.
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
  const uint64_t before = engine::Transform::ChangeToken();
  told.SetPosition(told.Position() + Vec3(0.3f, 0, 0.1f));
  members[3]->NoteMoved(before);
  expectCurrent("a move the grid was told of");
  members[7]->GetTransform().SetPosition(members[7]->GetTransform().Position() + Vec3(0, 0, 0.2f));
  members[8]->GetTransform().SetRotation(engine::QuatFromYaw(-40));
  expectCurrent("moves the grid was not told of");
  // Told of one move right after one it was not told of: the other one counts too.
  members[5]->GetTransform().SetRotation(engine::QuatFromYaw(25));
  const uint64_t again = engine::Transform::ChangeToken();
  told.SetRotation(engine::QuatFromYaw(70));
  members[3]->NoteMoved(again);
  expectCurrent("a told move after an untold one");
  // One dinosaur carried by another: the carrier's told moves move it too.
  members[10]->Owner().SetParent(&members[9]->Owner());
  auto carrierStep = [&](const char* after) {
    const uint64_t token = engine::Transform::ChangeToken();
    members[9]->GetTransform().SetPosition(members[9]->GetTransform().Position() + Vec3(0.05f, 0, 0));
    members[9]->NoteMoved(token);
    expectCurrent(after);
  };
  expectCurrent("a new parent");
  carrierStep("the carrier's told move, before a packing");
  s.Steps(1);
  expectCurrent("a packing with the carrier");
  carrierStep("the carrier's told move after a packing");
}
