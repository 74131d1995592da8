/*
 * Puts followers in contact with leaders, other members and dragons and checks which herd each
 * ends up in, the crowd counts and the hop; the later tests cover how a member joins, walks and
 * turns. Contact is made with Touch, or by placing dinosaurs side by side and stepping where the
 * physics pairing itself matters. Walking depends on the distance to the follow point: nearby the
 * member moves itself, beyond 12 its navigation agent takes over and keeps control until the
 * distance is below 7.
 */
#include <algorithm>
#include <cmath>

#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/nav_mesh_builder.h"
#include "engine/navigation/nav_mesh_system.h"
#include "engine/physics/box_collider.h"
#include "engine/tween/tween_shortcuts.h"
#include "herd/enemy_ia.h"
#include "herd_fixture.h"

using herd_test::HerdScene;

namespace {

// Read relative to the body's parent, so a hop shows whatever height the dinosaur itself stands
// at.
float BodyHeight(Dino* d) { return d->Body()->GetTransform().LocalPosition().y; }

// A building of layer 12, as the maps have them.
engine::SceneObject* Building(HerdScene& s, engine::Vec3 center, engine::Vec3 size) {
  engine::SceneObject* b = s.world.CreateObject("Building", s.root);
  b->SetLayer(HerdPhysics::LAYER_BUILDINGS);
  b->GetTransform().SetPosition(center);
  auto* box = b->AddComponent<engine::BoxCollider>();
  // Full extents, not half: a box 1 deep centred at z -6 reaches from -6.5 to -5.5.
  box->SetSize(size);
  return b;
}

}  // namespace

TEST(DinoFollowerContact, ANeutralJoinsAHerdAtLeastAsLargeAsItsValueAndTheToucherHops) {
  struct Case {
    int value, count;
    bool byLeader, joins;
  };
  // One short of the value, then exactly equal to it through a member and through the leader, then
  // the smallest herd, whose leader starts with a count of 0 and gets its 1 from the member.
  const Case cases[] = {{5, 4, false, false}, {5, 5, false, true}, {5, 5, true, true}, {1, 1, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "value " << c.value << " count " << c.count << " leader " << c.byLeader);
    HerdScene s;
    DinoLeader* l = s.Leader(c.count - 1, {0, 0, 0});
    DinoFollower* m = s.Member(l);
    DinoFollower* neutral = s.Follower(c.value, {30, 0, 0});
    s.Seconds(0.6f);
    Dino* toucher = c.byLeader ? static_cast<Dino*>(l) : m;
    s.Touch(neutral, toucher);
    EXPECT_EQ(neutral->Leader(), c.joins ? l : nullptr);
    // A follower adds just its value, so 5 + 5 gives 10; there is no extra one as there is for a
    // dragon.
    EXPECT_EQ(l->CrowdCount(), c.count + (c.joins ? c.value : 0));
    // The hop belongs to a successful join: a herd of 4 touching a neutral of value 5 must leave
    // its member on the ground.
    EXPECT_EQ(BodyHeight(toucher) > 0.05f, c.joins);
  }
}

TEST(DinoFollowerContact, MembersOfDifferentHerdsGoToTheLargerOne) {
  struct Case {
    int a, b;
    int switched;  // 0 none, 1 a's member, 2 b's member
  };
  // Both orders of the unequal pair are run, so the result can't depend on which member is passed
  // to Touch first. Equal herds exchange nobody.
  const Case cases[] = {{3, 6, 1}, {6, 3, 2}, {10, 10, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
    HerdScene s;
    DinoLeader* la = s.Leader(c.a - 1, {0, 0, 0}, "A");
    DinoLeader* lb = s.Leader(c.b - 1, {40, 0, 0}, "B");
    DinoFollower* ma = s.Member(la);
    DinoFollower* mb = s.Member(lb);
    s.Seconds(0.6f);
    s.Touch(ma, mb);
    EXPECT_EQ(ma->Leader(), c.switched == 1 ? lb : la);
    EXPECT_EQ(mb->Leader(), c.switched == 2 ? la : lb);
    // The member that stays hops.
    if (c.switched == 1) {
      EXPECT_GT(BodyHeight(mb), 0.05f);
    }
    if (c.switched == 2) {
      EXPECT_GT(BodyHeight(ma), 0.05f);
    }
    // Contact between members moves members only; the leader of the smaller herd survives it.
    EXPECT_FALSE(la->IsDead());
    EXPECT_FALSE(lb->IsDead());
  }
}

TEST(DinoFollowerContact, AMemberWonOverWhileAmongItsMatesWinsNoneOfThemByIt) {
  // Mates never pair in the physics; once one of them changes herd they do, and
  // their overlap must read as one that has been going on, not a new contact.
  HerdScene s;
  // With their members the herds count 4 and 10, so B wins any member of A that it really touches.
  DinoLeader* la = s.Leader(2, {0, 0, 0}, "A");
  DinoLeader* lb = s.Leader(9, {40, 0, 0}, "B");
  DinoFollower* m1 = s.Member(la);
  DinoFollower* m2 = s.Member(la);
  DinoFollower* mb = s.Member(lb);
  s.Seconds(0.6f);
  for (DinoFollower* m : {m1, m2, mb}) m->BonusSpeed(-Dino::MOVEMENT_SPEED);  // they hold their places
  const engine::Vec3 p = m2->GetTransform().Position();
  // Half a metre apart, the two mates overlap from here on, before either of them changes herd.
  m1->GetTransform().SetPosition(p + engine::Vec3(0.5f, 0, 0));
  s.Steps(2);
  ASSERT_EQ(m1->Leader(), la);
  ASSERT_EQ(m2->Leader(), la);

  // This leaves 0.6 m to m1 and 1.1 m to m2, so only m1 can be won by direct contact.
  mb->GetTransform().SetPosition(p + engine::Vec3(1.1f, 0, 0));  // touches m1 only
  s.Steps(2);
  EXPECT_EQ(m1->Leader(), lb);
  EXPECT_EQ(m2->Leader(), la);
  // Further steps give a late enter between m1, now in B, and m2 the time to show up; it would
  // carry m2 over as well.
  s.Steps(5);
  EXPECT_EQ(m2->Leader(), la);
}

TEST(DinoFollowerContact, TouchingNeutralsMakeNoPairAndOneWonOverWinsNoneOfItsNeighbours) {
  // Two neutrals touching is nothing to the physics; once one joins a herd they
  // pair, and their overlap reads as one that has been going on.
  HerdScene s;
  DinoLeader* l = s.Leader(4, {0, 0, 0});
  DinoFollower* n1 = s.Follower(1, {30, 0, 0});
  DinoFollower* n2 = s.Follower(1, {30.5f, 0, 0});
  s.Seconds(0.6f);
  for (DinoFollower* n : {n1, n2}) n->BonusSpeed(-Dino::MOVEMENT_SPEED);
  n2->GetTransform().SetPosition(n1->GetTransform().Position() + engine::Vec3(0.5f, 0, 0));
  s.Steps(2);
  auto& physics = s.world.GetSystem<engine::PhysicsWorld>();
  EXPECT_EQ(physics.Stats().touchingPairs, 0) << "neutrals never pair";

  // The leader comes from the side away from n2: 0.9 m from n1, 1.4 m from n2.
  l->GetTransform().SetPosition(n1->GetTransform().Position() - engine::Vec3(0.9f, 0, 0));  // touches n1 only
  s.Steps(2);
  ASSERT_EQ(n1->Leader(), l);
  s.Steps(5);
  // The herd now counts 4 + 1 = 5, well above n2's value of 1, so a new contact with n1 would have
  // won it. It stays neutral because the overlap is older than the join.
  EXPECT_EQ(n2->Leader(), nullptr);
  EXPECT_GT(physics.Stats().touchingPairs, 0) << "the new member and its old neighbour pair now";
}

TEST(DinoFollowerContact, FlyingFlagsMustMatchExceptForAMagnet) {
  struct Case {
    bool magnet, neutral;
    bool joins;
  };
  // A flying leader leaves a grounded neutral alone, takes it when tagged as a magnet, and even as
  // a magnet doesn't take a member from another herd.
  const Case cases[] = {{false, true, false}, {true, true, true}, {true, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "magnet " << c.magnet << " neutral " << c.neutral);
    HerdScene s;
    // A count of 20 beats both the neutral's 3 and Small's 2 + 1, so a refusal below comes from
    // the flags and not from the sizes.
    DinoLeader* big = s.Leader(20, {0, 0, 0}, "Big");
    DinoLeader* small = s.Leader(2, {60, 0, 0}, "Small");
    DinoFollower* f = c.neutral ? s.Follower(3, {30, 0, 0}) : s.Member(small);
    s.Seconds(0.6f);
    big->IsFlying(true);
    if (c.magnet) big->Owner().SetTag("Magnet");
    s.Touch(f, big);
    EXPECT_EQ(f->Leader(), c.joins ? big : (c.neutral ? nullptr : small));
    EXPECT_FALSE(big->IsDead());
  }
}

TEST(DinoFollowerContact, AMemberTouchingAStrongerDragonIsDestroyed) {
  HerdScene s;
  DinoLeader* l = s.Leader(9, {0, 0, 0});
  DinoFollower* m = s.Member(l);
  Dragon* d = s.MakeDragon(30, {40, 0, 0});
  s.Seconds(0.6f);
  // The follower may be gone after the touch, so its survival is read through a Ref and not
  // through the raw pointer.
  engine::Ref<DinoFollower> ref(m);
  s.Touch(m, d);
  EXPECT_FALSE(ref);
  // The herd of 9 + 1 was below the dragon's 30; it loses the member's one and the leader keeps
  // the rest.
  EXPECT_EQ(l->CrowdCount(), 9);
  EXPECT_EQ(l->FollowerCount(), 0);
  EXPECT_FALSE(d->HasLeader());
}

TEST(DinoFollowerContact, AMemberTouchingADragonOfALargerHerdSwitchesToIt) {
  HerdScene s;
  DinoLeader* big = s.Leader(40, {0, 0, 0}, "Big");
  Dragon* d = s.MakeDragon(30, {80, 0, 0});
  d->JoinTeam(big);
  DinoLeader* small = s.Leader(34, {40, 0, 0}, "Small");  // larger than the dragon, smaller than its herd
  DinoFollower* m = s.Member(small);
  // Small counts 34 + 1 = 35, enough to win a free dragon of 30. The member switches only because
  // the dragon is weighed by Big's count, 40 + 30 + 1 = 71.
  s.Seconds(0.6f);
  d->GetTransform().SetPosition({120, 0, 0});
  s.Touch(m, d);
  EXPECT_EQ(m->Leader(), big);
  EXPECT_EQ(d->Leader(), big);
}

TEST(DinoFollowerJoin, JoiningTakesTheHerdsColourSpeedOffsetAndGait) {
  HerdScene s;
  DinoLeader* old = s.Leader(1, {0, 0, 0}, "Old");
  DinoLeader* l = s.Leader(1, {30, 0, 0}, "New");
  l->Color({1, 0, 0, 1});
  l->BonusSpeed(4);
  engine::SceneObject* label = nullptr;
  // The callback adds a label with a canvas to the follower and keeps a pointer to it, so the test
  // can check that joining hides it.
  DinoFollower* f = s.Follower(2, {60, 0, 0}, "Follower", false, true, [&](engine::SceneObject& o) {
    label = o.GetWorld().CreateChild(o, "Label");
    label->AddComponent<engine::Canvas>();
  });
  EnemyIA* ia = f->IA();
  ASSERT_NE(ia, nullptr);
  s.Seconds(0.6f);
  f->JoinTeam(old);
  ASSERT_EQ(old->CrowdCount(), 3);
  // Taken after the first join, so that the check below measures the lift of the second join
  // alone.
  const float y = f->GetTransform().Position().y;
  f->JoinTeam(l);
  // The follower takes its whole value of 2 with it: Old goes from 3 back to 1, and New from 1 to
  // 3.
  EXPECT_EQ(old->CrowdCount(), 1);
  EXPECT_EQ(old->FollowerCount(), 0);
  EXPECT_EQ(l->CrowdCount(), 3);
  EXPECT_FLOAT_EQ(f->BonusSpeed(), 4);
  EXPECT_EQ(f->FollowPoint(), l->GetTransform().Position() + l->_lookAtOffsets[0]);
  EXPECT_TRUE(f->Anim()->GetBool("isRunning"));
  EXPECT_FALSE(f->Anim()->GetBool("isWalking"));
  EXPECT_FALSE(ia->Enabled());
  EXPECT_FALSE(label->ActiveSelf());
  EXPECT_NEAR(f->GetTransform().Position().y, y + 0.5f, 1e-4f);
  // Everything above holds as soon as JoinTeam returns; the colour is given half a second to
  // arrive.
  s.Seconds(0.5f);
  EXPECT_EQ(f->Renderer()->GetColor(), (engine::Color{1, 0, 0, 1}));
}

TEST(DinoFollowerJoin, WalkingStartsOnlyOnceTheGameIsPlaying) {
  HerdScene s;
  s.game->state(States::Lose);
  DinoFollower* f = s.Follower(1, {30, 0, 0});
  s.Steps(2);
  EXPECT_FALSE(f->Anim()->GetBool("isWalking"));
  s.game->state(States::Playing);
  // No step runs after the state change, so the gait must react to the change itself.
  EXPECT_TRUE(f->Anim()->GetBool("isWalking"));
}

TEST(DinoFollowerHandOver, TheAgentTakesOverBeyond12AndLetsGoBelow7) {
  HerdScene s;
  DinoLeader* l = s.Leader(1, {0, 0, 0});
  DinoFollower* f = s.Follower(1, {0, 0, -30}, "Follower", true);
  engine::NavMeshAgent* agent = f->Agent();
  s.Seconds(0.6f);
  f->JoinTeam(l);
  ASSERT_FALSE(agent->Enabled());
  // The leader stands still, so one reading of the follow point serves all the distances below.
  const engine::Vec3 point = f->FollowPoint();
  auto at = [&](float d) {
    f->GetTransform().SetPosition(point + engine::Vec3(d, 0, 0));
    s.Steps(1);
  };
  // The order matters, because between 7 and 12 the member keeps whichever mode it had: 10 is
  // tried once coming from 13, with the agent on, and once coming from 6, with it off.
  at(13);
  EXPECT_TRUE(agent->Enabled());
  EXPECT_FALSE(f->IsMoving());
  EXPECT_FLOAT_EQ(agent->speed, 15);
  EXPECT_TRUE(f->IsInvoking("UpdateAgent"));
  at(10);
  EXPECT_TRUE(agent->Enabled());
  at(6);
  EXPECT_FALSE(agent->Enabled());
  EXPECT_TRUE(f->IsMoving());
  EXPECT_FALSE(f->IsInvoking("UpdateAgent"));
  at(10);
  EXPECT_FALSE(agent->Enabled());
}

TEST(DinoFollowerBand, AMemberWalksToItsFollowPointAndStopsWithinThree) {
  HerdScene s;
  DinoLeader* l = s.Leader(1, {0, 0, 0});
  DinoFollower* f = s.Follower(1, {0, 0, -40});
  s.Seconds(0.6f);
  f->JoinTeam(l);
  // 10 m is inside the hand-over distance of 12, so the member covers the way by its own walking.
  f->GetTransform().SetPosition(f->FollowPoint() + engine::Vec3(0, 0, -10));
  s.Seconds(0.5f);
  const float d = f->DistToLeader();
  EXPECT_LT(d, 7);  // about 8.8 m/s at the start
  s.Seconds(1);
  EXPECT_NEAR(f->DistToLeader(), DinoFollower::STOP_DISTANCE, 0.05f);
  EXPECT_NEAR(f->GetTransform().Position().y, l->GetTransform().Position().y, 0.05f);  // settled after the rise
}

TEST(DinoFollowerBand, FollowSpeedRule) {
  HerdScene s;
  DinoLeader* l = s.Leader(1, {0, 0, 0});
  DinoFollower* f = s.Follower(1, {0, 0, -40});
  EXPECT_FLOAT_EQ(f->FollowSpeed(), 1);  // neutral
  s.Seconds(0.6f);
  f->JoinTeam(l);
  l->BonusSpeed(2);
  f->BonusSpeed(2);
  f->GetTransform().SetPosition(f->FollowPoint() + engine::Vec3(10, 0, 0));
  // With a bonus of 2 on both leader and member, the speed is 1.1 per metre of distance, here 11.
  EXPECT_NEAR(f->FollowSpeed(), 10 * 1.1f, 1e-4f);
}

TEST(DinoFollowerBand, AWalkingMemberNeverEntersABuilding) {
  HerdScene s;
  DinoLeader* l = s.Leader(1, {0, 0, 0});
  DinoFollower* f = s.Follower(1, {0, 0, -40});
  s.Seconds(0.6f);
  f->JoinTeam(l);
  // A wall across the way, much wider than the walk can get round in the test.
  Building(s, {0, 2, -6}, {200, 4, 1});
  // Starts on the far side of the wall from its leader, 9 m from the follow point and so still
  // walking by itself.
  f->GetTransform().SetPosition(f->FollowPoint() + engine::Vec3(0, 0, -9));
  for (int i = 0; i < 100; ++i) {
    s.Steps(1);
    // The wall's near face is at -6 - 0.5 = -6.5. Checking after each step also catches a member
    // that enters the wall and comes out again.
    ASSERT_LT(f->GetTransform().Position().z, -6.5f + 0.01f) << "step " << i;
  }
}

TEST(DinoFollowerBand, AMemberCutOffBehindABuildingIsBackWithItsHerdWithinSeconds) {
  HerdScene s;
  auto& nav = s.world.GetSystem<engine::NavMeshSystem>();
  engine::NavMeshBuildInput input;
  input.groundRects.push_back({{0, 0, 0}, {80, 80}});
  // The mesh obstacle takes half extents and the collider below full ones: {10, 2, 1} and {20, 4,
  // 2} are the same wall. Change both together, or the path and the physics disagree about where
  // it stands.
  input.obstacles.push_back({{0, 2, 0}, {10, 2, 1}});
  engine::NavMeshBuildSettings settings;
  ASSERT_TRUE(nav.BuildOrGetCached("HerdTest/Wall", input, settings));
  Building(s, {0, 2, 0}, {20, 4, 2});

  DinoLeader* l = s.Leader(1, {0, 0, 4});
  DinoFollower* f = s.Follower(1, {0, 0, -30}, "Follower", true);
  s.Seconds(0.6f);
  f->JoinTeam(l);
  f->GetTransform().SetPosition({0, 0, -4});  // right behind the wall
  // The leader runs off at 8 m/s for 3 s and stops.
  float back = -1;
  // 400 steps of 0.02 s give 8 s in all. The leader moves for the first 150, 0.16 m a step, and
  // ends near z 28.
  for (int i = 0; i < 400 && back < 0; ++i) {
    if (i < 150) l->GetTransform().SetPosition({0, 0, 4 + 8 * herd_test::kStep * static_cast<float>(i)});
    s.Steps(1);
    // Being close counts only once the leader has stopped, since at the start the two are near
    // each other with the wall between them. If it never happens, back stays at -1 and the first
    // check below fails.
    if (i >= 150 && f->DistToLeader() < DinoFollower::DIST_BEFORE_FOLLOW) back = i * herd_test::kStep;
  }
  EXPECT_GT(back, 0) << "still " << f->DistToLeader() << " m away";
  EXPECT_LT(back, 3.0f + 2.5f);  // within 2.5 s of the leader stopping
  // The ground is 80 wide and centred on 0, so a larger x would mean the member had left it.
  EXPECT_LT(std::fabs(f->GetTransform().Position().x), 40.0f);
}

// Far from the view a member, and a roamer, turns on one frame in three of its
// own, by three frames' turn: the same pace, a third of the work.
TEST(DinoFollowerBand, ADinosaurFarFromTheFocusTurnsOnOneFrameInThreeAtTheSamePace) {
  struct Case {
    const char* what;
    bool roamer;  // else a member walking in the band toward its follow point
    engine::Vec3 focus;
    int turnFrames;  // of the 12 below
  };
  // Keep each near case directly before its far one: the final loop compares entries 0 with 1 and
  // 2 with 3.
  const Case cases[] = {{"member near the focus", false, {0, 0, 0}, 12},
                        {"member far from the focus", false, {0, 0, 200}, 4},
                        {"roamer near the focus", true, {0, 0, 0}, 12},
                        {"roamer far from the focus", true, {0, 0, 200}, 4}};
  float yaws[4] = {0, 0, 0, 0};
  int k = 0;
  for (const Case& c : cases) {
    HerdScene s;
    auto& nav = s.world.GetSystem<engine::NavMeshSystem>();
    engine::NavMeshBuildInput ground;
    ground.groundRects.push_back({engine::Vec3(0.0f), engine::Vec2(300.0f)});
    engine::NavMeshBuildResult mesh = engine::BuildNavMesh(ground, {});
    ASSERT_TRUE(mesh) << mesh.error;
    ASSERT_TRUE(nav.SetNavMesh(mesh.mesh));
    nav.SetCrowdRange(10);  // far beyond 15 m
    nav.SetFocus(c.focus);
    DinoLeader* l = s.Leader(1, {0, 0, 0});
    DinoFollower* f = s.Follower(1, {0, 0, -40}, "Follower", false, c.roamer);
    s.Seconds(0.6f);
    if (c.roamer) {
      // Standing with no waypoint, it faces its agent's steering target: itself, yaw 0.
      f->GetTransform().SetPosition({6, 0, 0});
      f->GetTransform().SetRotation(engine::QuatFromYaw(180));
    } else {
      f->JoinTeam(l);
      // Walking in the band toward its follow point (-x), facing away from it (+x).
      f->GetTransform().SetPosition(f->FollowPoint() + engine::Vec3(6, 0, 0));
      // Facing away leaves 180 degrees to turn. The step before the count and the 12 counted ones
      // use at most 30 + 120, so the turn can't finish early and lower the number of turning
      // frames.
      f->GetTransform().SetRotation(engine::QuatFromYaw(90));
    }
    s.Steps(1);
    // Makes sure the focus really puts the dinosaur in the near or far group its case is meant
    // for.
    ASSERT_EQ(nav.FarFromFocus(f->GetTransform().Position()), c.turnFrames < 12) << c.what;
    const engine::Vec3 start = f->GetTransform().Forward();
    int turned = 0;
    // Twelve is a multiple of three, so a far dinosaur gets exactly 4 turns whichever frame of the
    // three is its own: 4 x 30 degrees against 12 x 10.
    for (int i = 0; i < 12; ++i) {
      const engine::Quat before = f->GetTransform().Rotation();
      s.Steps(1);
      turned += f->GetTransform().Rotation() != before;
    }
    EXPECT_EQ(turned, c.turnFrames) << c.what;
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN; the
    // clamp prevents that.
    yaws[k++] = glm::degrees(std::acos(std::clamp(glm::dot(start, f->GetTransform().Forward()), -1.0f, 1.0f)));
  }
  // 10 degrees a frame (500 a second, frames of 0.02 s): about 120 degrees in 12,
  // the far one up to two frames' turn behind or ahead.
  for (int i : {0, 2}) {
    EXPECT_NEAR(yaws[i], 120, 1) << cases[i].what;
    EXPECT_NEAR(yaws[i + 1], yaws[i], 2 * 10 + 1) << cases[i + 1].what;
  }
}
