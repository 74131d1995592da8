/*
 * Tests a leader's crowd count, its contacts and its defeat by building small herds in a HerdScene
 * and stepping the world. The contact tests place one dinosaur beside another with Touch and let
 * physics steps bring about the outcome; other tests call the leader's methods directly. Expected
 * counts are worked out from the leader's own value plus what its members bring. A leader has to
 * take its first step before anyone joins, since its start resets the members, so herds are built
 * leader first. Where a scale animation could interfere, 0.6 s is run before the check.
 */
#include <cmath>

#include "engine/render/particle_system.h"
#include "engine/tween/tween_system.h"
#include "game/clock.h"
#include "herd_fixture.h"

using herd_test::HerdScene;

namespace {

// A computer leader with `count` and one member of value 1 standing at its follow point.
struct Herd {
  DinoLeader* leader;
  DinoFollower* member;
};

// The leader's own value is count - 1 because the member brings the missing 1: a count of 3 is a
// leader of value 2 plus its member. The world owns both objects, so the returned pointers are
// good only while the scene lives.
Herd MakeHerd(HerdScene& s, int count, engine::Vec3 at, const std::string& name) {
  DinoLeader* l = s.Leader(count - 1, at, name);
  DinoFollower* m = s.Member(l);
  return {l, m};
}

}  // namespace

// One row of the outcome table: a and b are the whole crowd counts, members included, and
// sameFlying false puts only leader a in the air.
struct LeaderFightCase {
  int a, b;
  bool sameFlying;
  States state;
  int defeated;  // 0 nobody, 1 leader a, 2 leader b
};

TEST(DinoLeaderContact, LeaderAgainstLeaderFollowsTheOutcomeTable) {
  // The smaller count loses, whichever side does the moving. A tie, a difference in flying or a
  // state other than Playing leaves both leaders alive.
  const LeaderFightCase cases[] = {
      {3, 5, true, States::Playing, 1},  {5, 3, true, States::Playing, 2}, {4, 4, true, States::Playing, 0},
      {3, 5, false, States::Playing, 0}, {3, 5, true, States::Lose, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b << " same flying " << c.sameFlying);
    // Built inside the loop so that each row has its own world; the scene's destructor also resets
    // the Game singleton before the next row makes a new Game.
    HerdScene s;
    Herd a = MakeHerd(s, c.a, {0, 0, 0}, "A");
    Herd b = MakeHerd(s, c.b, {30, 0, 0}, "B");
    s.Seconds(0.6f);  // the members' appearance scale is over
    ASSERT_EQ(a.leader->CrowdCount(), c.a);
    ASSERT_EQ(b.leader->CrowdCount(), c.b);
    if (!c.sameFlying) a.leader->IsFlying(true);
    // One counter serves both leaders, so a total of 1 also shows that the winner's event stayed
    // silent.
    int loses = 0;
    a.leader->OnLose.Subscribe([&] { ++loses; });
    b.leader->OnLose.Subscribe([&] { ++loses; });
    // A baseline, so that the check is on the change in the rival count and not on its absolute
    // value.
    const int nbIA = s.map()->NbIA();
    s.game->state(c.state);
    s.Touch(a.leader, b.leader);
    EXPECT_EQ(a.leader->IsDead(), c.defeated == 1);
    EXPECT_EQ(b.leader->IsDead(), c.defeated == 2);
    EXPECT_EQ(loses, c.defeated ? 1 : 0);
    EXPECT_EQ(s.map()->NbIA(), nbIA - (c.defeated ? 1 : 0));
    if (c.defeated) {
      Herd& loser = c.defeated == 1 ? a : b;
      Herd& winner = c.defeated == 1 ? b : a;
      const int winnerCount = c.defeated == 1 ? c.b : c.a;
      // The loser's member, then three fresh members, join the winner.
      EXPECT_EQ(loser.member->Leader(), winner.leader);
      EXPECT_EQ(winner.leader->FollowerCount(), 1 + 1 + 3);
      // For 3 against 5 the winner ends at 5 + 1 + 3 = 9: the loser's member and three spawned
      // followers of value 1. The loser's own value of 2 is not handed over.
      EXPECT_EQ(winner.leader->CrowdCount(), winnerCount + 1 + 3);
      EXPECT_EQ(loser.leader->CrowdCount(), loser.leader->value);
      EXPECT_EQ(loser.leader->FollowerCount(), 0);
      EXPECT_FLOAT_EQ(s.world.GetTime().TimeScale(), 1.0f);  // no slow motion between computer herds
      s.Seconds(0.6f);
      EXPECT_FALSE(loser.leader->Owner().ActiveSelf());  // shrunk away
    } else {
      EXPECT_EQ(a.leader->CrowdCount(), c.a);
      EXPECT_EQ(b.leader->CrowdCount(), c.b);
    }
  }
}

TEST(DinoLeaderContact, ABiggerLeaderTouchingAMemberTakesItOver) {
  HerdScene s;
  Herd big = MakeHerd(s, 6, {0, 0, 0}, "Big");
  Herd small = MakeHerd(s, 3, {30, 0, 0}, "Small");
  s.Seconds(0.6f);
  s.Touch(big.leader, small.member);
  EXPECT_FALSE(big.leader->IsDead());
  EXPECT_FALSE(small.leader->IsDead());
  EXPECT_EQ(small.member->Leader(), big.leader);
  // Only the member changes sides: its value of 1 moves across, so 6 becomes 7 and 3 becomes 2,
  // with no extra followers as there would be for a defeat.
  EXPECT_EQ(big.leader->CrowdCount(), 7);
  EXPECT_EQ(small.leader->CrowdCount(), 2);
}

TEST(DinoLeaderContact, ASmallerLeaderTouchingAMemberOfABiggerHerdIsBeaten) {
  HerdScene s;
  Herd big = MakeHerd(s, 6, {0, 0, 0}, "Big");
  Herd small = MakeHerd(s, 3, {30, 0, 0}, "Small");
  s.Seconds(0.6f);
  s.Touch(small.leader, big.member);
  EXPECT_TRUE(small.leader->IsDead());
  EXPECT_EQ(small.member->Leader(), big.leader);
  // Touching the member counts as meeting its whole herd: 3 loses to 6, and the winner gets the
  // small herd's member and three fresh ones, 10 in all.
  EXPECT_EQ(big.leader->CrowdCount(), 6 + 1 + 3);
}

TEST(DinoLeaderContact, ADragonBeatsAWeakerLeaderInAnyStateAndFlyingOrNot) {
  struct Case {
    int count;
    bool flying;
    States state;
    bool defeated;
  };
  // The dragon's value is 30, and 29 falls short while an equal 30 is enough to win. The second
  // row is both flying and in Lose, conditions that prevent a defeat between two leaders but not
  // here.
  const Case cases[] = {{29, false, States::Playing, true},
                        {29, true, States::Lose, true},
                        {30, false, States::Playing, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    HerdScene s;
    DinoLeader* l = s.Leader(c.count, {0, 0, 0});
    Dragon* d = s.MakeDragon(30, {30, 0, 0});
    s.Seconds(0.6f);
    l->IsFlying(c.flying);
    s.game->state(c.state);
    s.Touch(l, d);
    EXPECT_EQ(l->IsDead(), c.defeated);
    // Beaten without a winner: nobody receives its herd, and the dragon stays neutral.
    if (c.defeated) {
      EXPECT_FALSE(d->HasLeader());
    } else {
      EXPECT_EQ(d->Leader(), l);
      // The leader's 30, the dragon's value of 30 as the extra amount, and 1 for the dragon as a
      // follower: 61.
      EXPECT_EQ(l->CrowdCount(), 30 + 30 + 1);
    }
  }
}

TEST(DinoLeaderDefeat, ALeaderIsDefeatedOnlyOnceWhicheverWayComesFirst) {
  HerdScene s;
  DinoLeader* l = s.Leader(3, {0, 0, 0});
  DinoLeader* winner = s.Leader(10, {30, 0, 0}, "Winner");
  int loses = 0;
  l->OnLose.Subscribe([&] { ++loses; });
  const int nbIA = s.map()->NbIA();
  l->Lose(winner);
  l->Lose(winner);
  l->Lose();
  s.Steps(5);
  // Five steps are only 0.1 s, so the beaten leader is still there to be touched.
  s.Touch(l, winner);  // touched again while shrinking
  EXPECT_EQ(loses, 1);
  EXPECT_EQ(s.map()->NbIA(), nbIA - 1);
  EXPECT_EQ(winner->CrowdCount(), 10 + 3);  // three members once, not six
}

TEST(DinoLeaderDefeat, TheDeathClockDefeatsWithoutAWinner) {
  HerdScene s;
  auto o = s.world.CreateDetached("Timed");
  auto* clock = o->AddComponent<Clock>();
  // Put together by hand because Leader() has no way to add a Clock. The clock goes on while the
  // tree is detached, so the leader finds it when the tree is attached.
  DinoLeader* l = HerdScene::AddLeader(s.world, *o, 2, false);
  s.world.Attach(std::move(o), &s.map()->Owner());
  // Runs the leader's start before Member() below; otherwise the reset at start would drop the
  // member again.
  s.Steps(1);
  ASSERT_FALSE(clock->IsRunning());  // stopped at start-up
  DinoFollower* m = s.Member(l);
  clock->SetTime(0.1f, true);
  s.Seconds(0.2f);
  EXPECT_TRUE(l->IsDead());
  EXPECT_EQ(m->Leader(), l);  // members stay with a leader beaten this way
  EXPECT_EQ(l->FollowerCount(), 1);
}

TEST(DinoLeaderDefeat, ThePlayersWinSlowsTimeForAShortWhile) {
  HerdScene s;
  DinoLeader* rival = s.Leader(2, {0, 0, 0});
  s.hero->value = 5;
  // The count does not follow a change of value by itself; resetting the members rebuilds it from
  // the new value.
  s.hero->ResetMembers();
  int loses = 0;
  s.hero->OnLose.Subscribe([&] { ++loses; });
  const int nbIA = s.map()->NbIA();
  s.Touch(rival, s.hero);
  ASSERT_TRUE(rival->IsDead());
  auto& time = s.world.GetTime();
  EXPECT_FLOAT_EQ(time.TimeScale(), 0.3f);
  // The physics step shrinks with the time scale: 0.02 * 0.3 = 0.006.
  EXPECT_NEAR(time.FixedDeltaTime(), 0.006f, 1e-6f);
  // 0.3 s of game time is about 1 s of real time.
  s.Seconds(0.9f);
  EXPECT_FLOAT_EQ(time.TimeScale(), 0.3f);
  s.Seconds(0.2f);
  EXPECT_FLOAT_EQ(time.TimeScale(), 1.0f);
  EXPECT_NEAR(time.FixedDeltaTime(), 0.02f, 1e-6f);
  EXPECT_EQ(s.hero->CrowdCount(), 5 + 3);
  EXPECT_EQ(loses, 0);
  EXPECT_EQ(s.map()->NbIA(), nbIA - 1);
}

TEST(DinoLeaderDefeat, SlowMotionEndsEvenWhenTheBeatenLeaderGoesFirst) {
  HerdScene s;
  DinoLeader* rival = s.Leader(2, {0, 0, 0});
  s.hero->value = 5;
  s.hero->ResetMembers();
  rival->Lose(s.hero);
  ASSERT_FLOAT_EQ(s.world.GetTime().TimeScale(), 0.3f);
  s.world.Destroy(&rival->Owner());  // the map is rebuilt at once
  // A single step is far too short for the slow motion to run out, so normal time must come back
  // because the beaten leader was destroyed.
  s.Steps(1);
  EXPECT_FLOAT_EQ(s.world.GetTime().TimeScale(), 1.0f);
  EXPECT_NEAR(s.world.GetTime().FixedDeltaTime(), 0.02f, 1e-6f);
}

TEST(DinoLeaderDefeat, ThePlayersLeaderBeatenEndsTheLevelAndLeavesTheRivalCount) {
  HerdScene s;
  DinoLeader* rival = s.Leader(9, {0, 0, 0});
  const int nbIA = s.map()->NbIA();
  // The player's leader still has the value 1 the scene gave it, so it loses to 9. The rival count
  // leaves it out, hence no change below.
  s.Touch(s.hero, rival);
  EXPECT_TRUE(s.hero->IsDead());
  EXPECT_EQ(s.game->state(), States::Lose);
  EXPECT_EQ(s.map()->NbIA(), nbIA);
  EXPECT_FLOAT_EQ(s.world.GetTime().TimeScale(), 1.0f);  // a computer killer: no slow motion
}

TEST(DinoLeaderCount, CrowdCountAndLabel) {
  struct Case {
    int raw;
    float multiplier;
    bool invincible;
    int count;
    const char* label;
  };
  // 3 times 1.5 is 4.5 and counts as 4. The label shows digits up to 9999 and one fixed symbol
  // from 10000 on; invincibility gives a count of 10000 whatever the value, and a negative count
  // is shown as it is.
  const Case cases[] = {
      {3, 1.5f, false, 4, "4"},          {9999, 1, false, 9999, "9999"}, {10000, 1, false, 10000, "\xE2\x88\x9E"},
      {5000, 2.5f, false, 12500, "\xE2\x88\x9E"}, {7, 1, true, 10000, "\xE2\x88\x9E"}, {-3, 1, false, -3, "-3"},
  };
  HerdScene s;
  DinoLeader* l = s.Leader(1, {0, 0, 0});
  engine::Text* label = l->Owner().GetComponentInChildren<engine::Text>();
  ASSERT_NE(label, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    l->value = c.raw;
    l->CrowdMultiplier(c.multiplier);
    l->ResetMembers();
    // Set on every row, since the leader is shared: the row after the invincible one has to switch
    // it off again.
    l->SetInvincible(c.invincible);
    EXPECT_EQ(l->CrowdCount(), c.count);
    EXPECT_EQ(l->CountText(), c.label);
    EXPECT_EQ(label->text, c.label);
  }
}

TEST(DinoLeaderCount, InvincibilityTogglesTrailAndBlinker) {
  HerdScene s;
  DinoLeader* l = s.Leader(1, {0, 0, 0});
  engine::SceneObject* blinker = s.world.CreateObject("Blinker", &l->Owner());
  // Blinker and trail both start off, so the checks after SetInvincible(true) can pass only if it
  // turned them on.
  blinker->SetActive(false);
  auto* trail = s.world.CreateObject("Trail", &l->Owner())->AddComponent<engine::ParticleSystem>();
  trail->playOnAwake = false;
  trail->Stop();
  l->_blinker = blinker;
  l->_invincibleTrail = trail;
  l->SetInvincible(true);
  EXPECT_TRUE(blinker->ActiveSelf());
  EXPECT_TRUE(trail->IsPlaying());
  l->SetInvincible(false);
  EXPECT_FALSE(blinker->ActiveSelf());
  EXPECT_FALSE(trail->IsPlaying());
}

TEST(DinoLeaderMembers, GainLoseRemoveAndReset) {
  HerdScene s;
  DinoLeader* l = s.Leader(1, {0, 0, 0});
  DinoFollower* a = s.Member(l, 2);
  DinoFollower* b = s.Member(l, 3);
  EXPECT_EQ(l->CrowdCount(), 6);
  EXPECT_EQ(l->FollowerCount(), 2);
  l->GainMember(a, 10);  // a second entry: the extra amount and the value again
  EXPECT_EQ(l->CrowdCount(), 18);
  l->LoseMember(a);  // first occurrence only
  EXPECT_EQ(l->FollowerCount(), 2);
  EXPECT_EQ(l->CrowdCount(), 16);
  EXPECT_EQ(l->RemoveOne(), 2);  // the last entry is a's second
  EXPECT_EQ(l->RemoveOne(), 3);
  EXPECT_EQ(l->RemoveOne(), 0);
  // The entries were a, b, a; losing a removed the first, and RemoveOne took the rest from the
  // back. The 11 left is the leader's 1 plus the extra 10, which belongs to no entry.
  EXPECT_EQ(l->CrowdCount(), 11);
  l->LoseMember(b);  // absent: the subtraction still happens
  EXPECT_EQ(l->CrowdCount(), 8);
  l->ResetMembers();
  EXPECT_EQ(l->CrowdCount(), 1);
  EXPECT_EQ(l->FollowerCount(), 0);
}

TEST(DinoLeaderMembers, ANegativeLeaderValueDropsTheExtraAmount) {
  HerdScene s;
  DinoLeader* l = s.Leader(-1, {0, 0, 0});
  DinoFollower* f = s.Follower(2, {40, 0, 0});
  l->GainMember(f, 30);
  // -1 + 2 = 1; had the extra 30 been added too, the count would be 31.
  EXPECT_EQ(l->CrowdCount(), 1);
}

TEST(DinoLeaderMembers, GiveOffsetCyclesThroughTheFirstFive) {
  HerdScene s;
  DinoLeader* l = s.Leader(1, {0, 0, 0});
  // Two offsets more than are used; twelve draws go round after the fifth and again after the
  // tenth, without reaching 6 or 7.
  l->_lookAtOffsets = {{0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 4}, {0, 0, 5}, {0, 0, 6}, {0, 0, 7}};
  std::vector<float> got;
  for (int i = 0; i < 12; ++i) got.push_back(l->GiveOffset().z);
  EXPECT_EQ(got, (std::vector<float>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2}));
}

TEST(DinoLeaderMembers, TooFewOffsetsCycleThroughWhatThereIsInsteadOfReadingPastTheEnd) {
  HerdScene s;
  DinoLeader* l = s.Leader(1, {0, 0, 0});
  l->_lookAtOffsets = {{0, 0, 1}, {0, 0, 2}};
  std::vector<float> got;
  for (int i = 0; i < 4; ++i) got.push_back(l->GiveOffset().z);
  EXPECT_EQ(got, (std::vector<float>{1, 2, 1, 2}));
  l->_lookAtOffsets.clear();
  EXPECT_EQ(l->GiveOffset(), engine::Vec3(0.0f));
}

TEST(DinoLeaderMembers, GainMembersSkipsSpawnsThatYieldNothing) {
  HerdScene s;
  DinoLeader* l = s.Leader(4, {0, 0, 0});
  s.game->state(States::Lose);  // the spawner only spawns while Playing
  l->GainMembers(3, {0, 0, 0});
  // The three requests made in Lose returned no follower, and none of them may leave an empty
  // entry or add to the count.
  EXPECT_EQ(l->FollowerCount(), 0);
  s.game->state(States::Playing);
  l->GainMembers(2, {0, 0, 0});
  EXPECT_EQ(l->FollowerCount(), 2);
  EXPECT_EQ(l->CrowdCount(), 6);
}

TEST(DinoLeaderState, PlayingSetsRunningAndHomeClearsIt) {
  HerdScene s;
  DinoLeader* l = s.Leader(1, {0, 0, 0});
  // The scene is already Playing when the rival is added, so the state has to leave Playing and
  // come back for the rival to see the change.
  s.game->state(States::Lose);
  s.game->state(States::Playing);
  EXPECT_TRUE(l->Anim()->GetBool("isRunning"));
  // Set by hand so that Home has a walking flag to clear. After the change to Home, l must not be
  // used: it hung under the old map.
  s.hero->Anim()->SetBool("isWalking", true);
  s.game->state(States::Home);  // rebuilds the map: the rival is gone, the player's leader stays
  EXPECT_FALSE(s.hero->Anim()->GetBool("isRunning"));
  EXPECT_FALSE(s.hero->Anim()->GetBool("isWalking"));
}
