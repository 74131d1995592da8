/*
 * Brings dragons into contact with herd leaders and members, and checks who ends up with the
 * dragon and what the crowd counts become. The joining tests set up a scene, let 0.6 s pass, call
 * Touch and read the outcome from the leaders and the dragon. A free dragon is weighed by its own
 * value, one already in a herd by that herd's count. The last test covers the label that shows the
 * value.
 */
#include "herd_fixture.h"

using herd_test::HerdScene;

TEST(DragonJoin, AHerdWinsTheDragonOnlyOnceItsCountReachesTheValue) {
  for (int count : {29, 30}) {
    SCOPED_TRACE(count);
    HerdScene s;
    // The member adds one to the count, so the leader is given 28 or 29 to make herds of 29 and
    // 30.
    DinoLeader* l = s.Leader(count - 1, {0, 0, 0});
    DinoFollower* m = s.Member(l);
    Dragon* d = s.MakeDragon(30, {40, 0, 0});
    s.Seconds(0.6f);
    engine::Ref<DinoFollower> member(m);
    engine::Ref<engine::SceneObject> target(d->Owner().Find("Target"));
    ASSERT_TRUE(target);
    s.Touch(d, m);
    if (count == 29) {
      EXPECT_FALSE(d->HasLeader());
      EXPECT_FALSE(member);  // the weaker herd's member is destroyed
      EXPECT_EQ(l->CrowdCount(), 28);
      EXPECT_TRUE(target);
    } else {
      EXPECT_EQ(d->Leader(), l);
      EXPECT_TRUE(member);
      // The herd's 30, the dragon's value of 30 and one for the dragon itself.
      EXPECT_EQ(l->CrowdCount(), 30 + 30 + 1);
      EXPECT_FALSE(target);  // the marker goes for good
      EXPECT_FLOAT_EQ(d->Anim()->speed, 2);
      EXPECT_FALSE(d->Owner().Find("Label")->ActiveSelf());
    }
  }
}

TEST(DragonJoin, TheDragonBringsItsValueAndTakesOnlyItsOwnBackWhenItLeaves) {
  HerdScene s;
  DinoLeader* mid = s.Leader(40, {0, 0, 0}, "Mid");
  Dragon* d = s.MakeDragon(30, {40, 0, 0});
  s.Seconds(0.6f);
  s.Touch(d, mid);
  ASSERT_EQ(d->Leader(), mid);
  EXPECT_EQ(mid->CrowdCount(), 71);
  DinoLeader* big = s.Leader(79, {100, 0, 0}, "Big");
  DinoFollower* m = s.Member(big);
  s.Seconds(0.6f);
  ASSERT_EQ(big->CrowdCount(), 80);
  d->GetTransform().SetPosition({200, 0, 0});
  s.Steps(1);
  s.Touch(m, d);
  EXPECT_EQ(d->Leader(), big);
  // Leaving takes back only the dragon's own one, 71 - 1; the 30 it brought stays with Mid.
  EXPECT_EQ(mid->CrowdCount(), 70);
  EXPECT_EQ(big->CrowdCount(), 80 + 1 + 30);
  // The hop is made by the other herd's leader, not by the member that touched.
  EXPECT_GT(big->Body()->GetTransform().LocalPosition().y, 0.05f);
  EXPECT_NEAR(m->Body()->GetTransform().LocalPosition().y, 0, 1e-5f);
}

TEST(DragonJoin, FlyingHerdsStillWinOrLoseTheDragon) {
  HerdScene s;
  DinoLeader* weak = s.Leader(10, {0, 0, 0}, "Weak");
  DinoLeader* strong = s.Leader(50, {100, 0, 0}, "Strong");
  Dragon* d = s.MakeDragon(30, {50, 0, 0});
  s.Seconds(0.6f);
  weak->IsFlying(true);
  strong->IsFlying(true);
  s.Touch(weak, d);
  EXPECT_TRUE(weak->IsDead());
  d->GetTransform().SetPosition({150, 0, 0});
  s.Touch(strong, d);
  EXPECT_EQ(d->Leader(), strong);
}

TEST(DragonJoin, ADragonInAHerdIgnoresSmallerOrEqualHerdsAndItsOwn) {
  HerdScene s;
  DinoLeader* a = s.Leader(40, {0, 0, 0}, "A");
  Dragon* d = s.MakeDragon(30, {40, 0, 0});
  d->JoinTeam(a);
  DinoLeader* b = s.Leader(71, {100, 0, 0}, "B");
  DinoFollower* mb = s.Member(b);  // 72: not smaller, but a member of a herd of 71 + ...
  DinoFollower* ma = s.Member(a);
  s.Seconds(0.6f);
  // 40 + 30 + 1 for the dragon and 1 for ma on this side, 71 + 1 on the other.
  ASSERT_EQ(a->CrowdCount(), 72);
  ASSERT_EQ(b->CrowdCount(), 72);
  d->GetTransform().SetPosition({200, 0, 0});
  s.Touch(mb, d);  // equal counts
  EXPECT_EQ(d->Leader(), a);
  EXPECT_EQ(mb->Leader(), b);
  ma->GetTransform().SetPosition({300, 0, 0});
  s.Touch(ma, d);  // its own herd
  EXPECT_EQ(d->Leader(), a);
  EXPECT_EQ(ma->Leader(), a);
}

TEST(DragonLabel, TheLabelShowsTheValueSetByTheMap) {
  HerdScene s;
  Dragon* d = s.MakeDragon(45, {0, 0, 0});
  s.Steps(1);
  EXPECT_EQ(d->valueText->text, "45");
  // No step runs before the next check, so the setter has to rewrite the text at once.
  d->DragonValue(57);
  EXPECT_EQ(d->valueText->text, "57");
  EXPECT_EQ(d->DragonValue(), 57);
}
