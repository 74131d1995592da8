// The dinosaurs' contacts with each other come from the herd's grid: the same
// enters, step by step, as the physics finds when it looks at those pairs itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"
#include "herd/herd_grid.h"
#include "herd_fixture.h"

using engine::Vec3;

namespace {

using Enter = std::tuple<int, int, int>;  // step, the two dinosaurs' numbers (lower first)

struct EnterLog : engine::Component {
  std::vector<Enter>* log = nullptr;
  const int* step = nullptr;
  int number = 0;  // object ids run across worlds; this is the same in both
  void OnTriggerEnter(engine::Collider& other) override {
    const EnterLog* them = other.Owner().GetComponent<EnterLog>();
    if (them && number < them->number) log->emplace_back(*step, number, them->number);
  }
};

// Neutrals of a value nobody reaches, so an enter changes nothing and both
// worlds move alike; scripted walks on a 0.25 m lattice over a small square,
// and collider groups (herds, as far as the pair rules go) changed now and then.
std::vector<Enter> Play(bool fromGrid) {
  herd_test::HerdScene s(false);
  auto& physics = s.world.GetSystem<engine::PhysicsWorld>();
  if (!fromGrid) {
    physics.SetTouchSource(nullptr);
    for (int a : {HerdPhysics::LAYER_LEADERS, HerdPhysics::LAYER_FOLLOWERS})
      for (int b : {HerdPhysics::LAYER_LEADERS, HerdPhysics::LAYER_FOLLOWERS}) physics.IgnoreLayerCollision(a, b, false);
  }
  std::vector<Enter> log;
  int step = 0;
  engine::Random rng(11);
  std::vector<DinoFollower*> dinos;
  auto lattice = [&] { return 0.25f * static_cast<float>(rng.Range(-24, 24)); };
  for (int i = 0; i < 120; ++i) {
    DinoFollower* f = s.Follower(1000000, Vec3(lattice(), 0, lattice()));
    auto* recorder = f->Owner().AddComponent<EnterLog>();
    recorder->log = &log;
    recorder->step = &step;
    recorder->number = i;
    if (i % 9 == 0) f->GetTransform().SetEulerAngles(Vec3(90, 0, 0));  // lying: the capsule's axis counts
    dinos.push_back(f);
  }
  s.Steps(30);  // spawn tweens done
  log.clear();
  for (step = 0; step < 150; ++step) {
    // Groups change while the walks go on: a pair of former mates touching at
    // the change has been touching all along, for the grid as for the physics.
    const bool regroup = step % 10 == 5;
    for (DinoFollower* f : dinos) {
      if (regroup && rng.Range(0, 4) == 0) f->Owner().GetComponent<engine::Collider>()->SetGroup(rng.Range(0, 3));
      if (rng.Range(0, 3) != 0) continue;
      Vec3 p = f->GetTransform().Position() + Vec3(0.25f * rng.Range(-2, 3), 0, 0.25f * rng.Range(-2, 3));
      p = glm::clamp(p, Vec3(-6, 0, -6), Vec3(6, 0, 6));
      f->GetTransform().SetPosition(p);
    }
    s.world.Step(herd_test::kStep);
  }
  std::sort(log.begin(), log.end());
  return log;
}

}  // namespace

TEST(HerdContacts, TheGridEntersWhatThePhysicsWouldStepByStep) {
  const std::vector<Enter> grid = Play(true);
  const std::vector<Enter> physics = Play(false);
  EXPECT_GT(physics.size(), 100u) << "the walks should meet";
  std::vector<Enter> onlyGrid, onlyPhysics;
  std::set_difference(grid.begin(), grid.end(), physics.begin(), physics.end(), std::back_inserter(onlyGrid));
  std::set_difference(physics.begin(), physics.end(), grid.begin(), grid.end(), std::back_inserter(onlyPhysics));
  EXPECT_TRUE(onlyGrid.empty()) << onlyGrid.size() << " enters only from the grid, first at step "
                                << (onlyGrid.empty() ? -1 : std::get<0>(onlyGrid.front()));
  EXPECT_TRUE(onlyPhysics.empty()) << onlyPhysics.size() << " enters only from the physics, first at step "
                                   << (onlyPhysics.empty() ? -1 : std::get<0>(onlyPhysics.front()));
}

namespace {

struct Touches : engine::Component {
  std::vector<std::string> names;
  void OnTriggerEnter(engine::Collider& other) override { names.push_back(other.Owner().Name()); }
};

}  // namespace

// The dinosaurs' triggers are kept out of the physics' broadphase; their
// contacts with everything else and the physics' queries still find them.
TEST(HerdContacts, OwnedTriggersMeetTheRestOfTheWorldAndAnswerQueries) {
  herd_test::HerdScene s(false);
  auto box = [&](const std::string& name, int layer, Vec3 at) {
    engine::SceneObject* o = s.world.CreateObject(name, s.root);
    o->SetLayer(layer);
    o->GetTransform().SetPosition(at);
    o->AddComponent<engine::BoxCollider>()->size = Vec3(2, 2, 2);
    return o->AddComponent<Touches>();
  };
  Touches* car = box("Car", HerdPhysics::LAYER_CARS, Vec3(0, 1, 0));
  Touches* wall = box("Wall", HerdPhysics::LAYER_BUILDINGS, Vec3(20, 1, 0));
  DinoFollower* f = s.Follower(1000000, Vec3(0, 0, 3), "Neutral");
  DinoLeader* rival = s.Leader(5, Vec3(20, 0, 3));
  s.Steps(30);  // spawn tweens done, nobody touching yet
  ASSERT_TRUE(car->names.empty());
  f->GetTransform().SetPosition(Vec3(0, 0, 1.2f));
  rival->GetTransform().SetPosition(Vec3(20, 0, 1.2f));
  s.Steps(5);
  EXPECT_EQ(car->names, std::vector<std::string>{"Neutral"}) << "a follower touching a car enters once";
  EXPECT_EQ(wall->names, std::vector<std::string>{"Rival"}) << "followers ignore buildings, leaders do not";

  auto& physics = s.world.GetSystem<engine::PhysicsWorld>();
  physics.SyncTransforms();
  const engine::LayerMask followers = engine::LayerBit(HerdPhysics::LAYER_FOLLOWERS);
  engine::Collider* own = f->Owner().GetComponent<engine::Collider>();
  EXPECT_EQ(physics.OverlapSphere(Vec3(0, 1, 1.2f), 0.2f, followers), std::vector<engine::Collider*>{own});
  EXPECT_TRUE(physics.OverlapSphere(Vec3(0, 1, 1.2f), 0.2f, followers, engine::QueryTriggers::Ignore).empty());
  const auto hit = physics.Raycast(Vec3(-10, 1, 1.2f), Vec3(1, 0, 0), 100, followers);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, own);
  EXPECT_NEAR(hit->distance, 9.5f, 1e-3f);
  EXPECT_EQ(physics.RaycastAll(Vec3(-10, 1, 1.2f), Vec3(1, 0, 0), 100, followers).size(), 1u);
  EXPECT_FALSE(physics.Raycast(Vec3(-10, 1, 1.2f), Vec3(0, 0, 1), 100, followers).has_value());
}
