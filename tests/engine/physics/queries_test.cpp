// Ray casts and overlap queries: masks, triggers, and what they see right
// after objects moved.
#include <algorithm>

#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace physics_test {
namespace {

using engine::ALL_LAYERS;
using engine::LayerBit;
using engine::QueryTriggers;

// Requires exactly one occurrence, so a collider that is missing and one that is reported twice
// both fail.
bool Has(const std::vector<Collider*>& found, const Collider* c) {
  return std::count(found.begin(), found.end(), c) == 1;
}

// Adds a row of boxes that a ray from the origin along +Z meets in index order, so a test can name
// the expected hit by its index.
class QueryTest : public PhysicsTest {
 protected:
  // Unit boxes on the +Z axis, at z = 5 (layer 0), 10 (layer 12, a trigger),
  // 15 (layer 12) and 20 (layer 12, inactive).
  void SetUp() override {
    const float z[] = {5, 10, 15, 20};
    const int layer[] = {0, 12, 12, 12};
    for (int i = 0; i < 4; ++i) {
      boxes[i] = Object("box" + std::to_string(i), Vec3(0, 0, z[i]), layer[i]);
      auto* b = boxes[i]->AddComponent<engine::BoxCollider>();
      b->SetIsTrigger(i == 1);
    }
    // Switched off only after its collider exists, so that a test can bring the same box back with
    // SetActive(true).
    boxes[3]->SetActive(false);
  }
  Collider* C(int i) { return boxes[i]->GetComponent<Collider>(); }
  SceneObject* boxes[4] = {};
};

TEST_F(QueryTest, RaycastReturnsTheNearestColliderOnTheMaskedLayers) {
  struct Case {
    engine::LayerMask mask;
    QueryTriggers triggers;
    float maxDistance;
    int expected;  // box index, -1 for no hit
  };
  // The front faces are at z = 4.5, 9.5 and 14.5. Mask 12 without triggers skips boxes 0 and 1 and
  // reaches box 2 at 14.5, so a limit of 14 falls just short. No box is on layer 3.
  for (const Case& c : {Case{ALL_LAYERS, QueryTriggers::Collide, 100, 0}, Case{LayerBit(12), QueryTriggers::Collide, 100, 1},
                        Case{LayerBit(12), QueryTriggers::Ignore, 100, 2}, Case{LayerBit(12), QueryTriggers::Ignore, 14, -1},
                        Case{LayerBit(3), QueryTriggers::Collide, 100, -1}}) {
    SCOPED_TRACE(testing::Message() << "mask " << c.mask << " triggers " << static_cast<int>(c.triggers));
    // The direction has length 2 on purpose. Distances must still come back in world units, 4.5
    // for box 0 and not 2.25, whatever the length passed in.
    const auto hit = physics.Raycast(Vec3(0), Vec3(0, 0, 2), c.maxDistance, c.mask, c.triggers);
    if (c.expected < 0) {
      EXPECT_FALSE(hit);
      continue;
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, C(c.expected));
    const float face = boxes[c.expected]->GetTransform().Position().z - 0.5f;
    EXPECT_NEAR(hit->distance, face, 1e-3f);
    EXPECT_NEAR(hit->point.z, face, 1e-3f);
    EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f) << "facing the ray's origin";
    // The boxes carry no Rigidbody, so there is none to report.
    EXPECT_EQ(hit->rigidbody, nullptr);
  }

  const auto all = physics.RaycastAll(Vec3(0), Vec3(0, 0, 1), 100, ALL_LAYERS, QueryTriggers::Collide);
  ASSERT_EQ(all.size(), 3u) << "the inactive box is out of the world";
  // Comparing by position in the result also pins the order, nearest first.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(all[static_cast<size_t>(i)].collider, C(i));

  // Reactivated, it is hit again.
  boxes[3]->SetActive(true);
  // The origin at z = 17 is past box 2, which ends at 15.5, so box 3 must come first. No step runs
  // after SetActive, and at(0) throws on an empty result instead of reading past its end.
  EXPECT_EQ(physics.RaycastAll(Vec3(0, 0, 17), Vec3(0, 0, 1)).at(0).collider, C(3));
}

TEST_F(QueryTest, RaysStartingInsideAColliderDoNotHitIt) {
  // The ray starts at the centre of box 0, whose layer is in the mask, and Ignore passes over box
  // 1. Box 2 is the first one left.
  const auto hit = physics.Raycast(Vec3(0, 0, 5), Vec3(0, 0, 1), 100, LayerBit(0) | LayerBit(12), QueryTriggers::Ignore);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, C(2));
}

TEST_F(PhysicsTest, OverlapSphereFindsEachColliderOnTheMaskOnce) {
  // Dinosaurs with a capsule and a trigger each, on layers 9, 10 and 11.
  std::vector<SceneObject*> dinos;
  for (int i = 0; i < 3; ++i) {
    // The centres are at x = -1, 0 and 1. The third is as close to the query as the first, so only
    // its layer, 11, keeps it out.
    SceneObject* d = Object("dino" + std::to_string(i), Vec3(static_cast<float>(i) - 1.0f, 1, 0), 9 + i);
    d->AddComponent<Rigidbody>()->SetUseGravity(false);
    d->AddComponent<engine::CapsuleCollider>();
    auto* t = d->AddComponent<engine::SphereCollider>();
    t->radius = 1.5f;
    t->SetIsTrigger(true);
    dinos.push_back(d);
  }
  SceneObject* far = Object("far", Vec3(30, 1, 0), 9);
  far->AddComponent<engine::CapsuleCollider>();

  const auto found = physics.OverlapSphere(Vec3(0, 1, 0), 1.0f, LayerBit(9) | LayerBit(10));
  // Two dinosaurs on the mask with a capsule and a trigger each make 4. Ignoring triggers leaves
  // the 2 capsules.
  EXPECT_EQ(found.size(), 4u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(Has(found, dinos[static_cast<size_t>(i)]->GetComponent<engine::CapsuleCollider>()));
    EXPECT_TRUE(Has(found, dinos[static_cast<size_t>(i)]->GetComponent<engine::SphereCollider>()));
  }
  const auto solid = physics.OverlapSphere(Vec3(0, 1, 0), 1.0f, LayerBit(9) | LayerBit(10), QueryTriggers::Ignore);
  EXPECT_EQ(solid.size(), 2u);
  // Just beyond the outermost trigger (which ends at x = -2.5).
  EXPECT_TRUE(physics.OverlapSphere(Vec3(-3, 1, 0), 0.4f).empty());

  dinos[0]->SetActive(false);
  // Deactivating the first dinosaur removes both of its colliders at once, with no step, and
  // leaves the second one's pair.
  EXPECT_EQ(physics.OverlapSphere(Vec3(0, 1, 0), 1.0f, LayerBit(9) | LayerBit(10)).size(), 2u);

  // The non-allocating form reuses the caller's vector.
  std::vector<Collider*> out(7, nullptr);
  // The seven null entries must be gone afterwards: the call replaces the contents rather than
  // appending, and returns the number found.
  EXPECT_EQ(physics.OverlapSphere(Vec3(30, 1, 0), 0.1f, out, ALL_LAYERS, QueryTriggers::Collide), 1);
  EXPECT_EQ(out, std::vector<Collider*>{far->GetComponent<Collider>()});
}

TEST_F(PhysicsTest, OverlapCapsuleFollowsItsAxis) {
  SceneObject* near = Object("near", Vec3(0.9f, 3, 0));
  near->AddComponent<engine::BoxCollider>()->size = Vec3(1, 1, 1);  // its face at x = 0.4
  // The upright capsule ends at y = -0.5, its lower end minus the radius, and so misses this
  // sphere by 0.2 m.
  SceneObject* below = Object("below", Vec3(0, -1.2f, 0));
  below->AddComponent<engine::SphereCollider>()->radius = 0.5f;  // top at y = -0.7
  // Vertical capsule from y = 0 to y = 4, radius 0.5.
  auto hits = physics.OverlapCapsule(Vec3(0, 0, 0), Vec3(0, 4, 0), 0.5f);
  EXPECT_EQ(hits, std::vector<Collider*>{near->GetComponent<Collider>()});
  // Lying along X it reaches neither; lowered it reaches the sphere only.
  EXPECT_TRUE(physics.OverlapCapsule(Vec3(-2, 0, 0), Vec3(2, 0, 0), 0.5f).empty());
  // The ends are given top first. The lower cap now reaches y = -1, past the sphere's top at -0.7,
  // while the upper one stops at 1.5, below the box's bottom at 2.5.
  hits = physics.OverlapCapsule(Vec3(0, 1, 0), Vec3(0, -0.5f, 0), 0.5f);
  EXPECT_EQ(hits, std::vector<Collider*>{below->GetComponent<Collider>()});
}

TEST_F(PhysicsTest, QueriesSeeTeleportsAtOnce) {
  SceneObject* wall = Object("wall", Vec3(0));
  wall->AddComponent<engine::BoxCollider>();
  SceneObject* ball = Ball("ball", Vec3(10, 0, 0), 0.5f, 0, false);
  Steps(1);
  // Shows the spot is empty beforehand, so the later hit there can only come from the move.
  ASSERT_EQ(physics.OverlapSphere(Vec3(40, 0, 0), 0.2f).size(), 0u);

  // One static collider and one with a body are moved, and no step follows: the query itself has
  // to bring both up to date.
  wall->GetTransform().SetPosition(Vec3(40, 0, 0));
  ball->GetTransform().SetPosition(Vec3(-40, 0, 0));
  EXPECT_EQ(physics.OverlapSphere(Vec3(40, 0, 0), 0.2f), std::vector<Collider*>{wall->GetComponent<Collider>()});
  EXPECT_EQ(physics.OverlapSphere(Vec3(-40, 0, 0), 0.2f), std::vector<Collider*>{ball->GetComponent<Collider>()});
  EXPECT_TRUE(physics.OverlapSphere(Vec3(0), 3.0f).empty()) << "nothing is left where they were";
  const auto hit = physics.Raycast(Vec3(-40, 5, 0), Vec3(0, -1, 0));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->rigidbody, Body(ball));

  // Without auto sync, a query sees the last synced poses until asked.
  physics.SetAutoSyncTransforms(false);
  ball->GetTransform().SetPosition(Vec3(-60, 0, 0));
  EXPECT_EQ(physics.OverlapSphere(Vec3(-60, 0, 0), 0.2f).size(), 0u);
  // With auto sync off the written position stays pending, and this call is what applies it.
  physics.SyncTransforms();
  EXPECT_EQ(physics.OverlapSphere(Vec3(-60, 0, 0), 0.2f).size(), 1u);
}

}  // namespace
}  // namespace physics_test
