// The player's avatar: placement, steering, giant size, timed invincibility, defeat.
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/audio/audio_silent.h"
#include "engine/audio/audio_system.h"
#include "game_fixture.h"
#include "services/services_fixture.h"

using game_test::GameScene;
using game_test::LocalGame;
using game_test::Options;

namespace {

Options WithPlayer() {
  Options o;
  o.player = true;
  return o;
}

// Brings the angle into the range from 0 up to but not including 360, so a left turn of -90 reads
// as 270 and a half turn reads as 180 whichever sign it had.
float Yaw(const engine::SceneObject& o) {
  float y = o.GetTransform().EulerAngles().y;
  while (y < 0) y += 360;
  while (y >= 360) y -= 360;
  return y;
}

// A services launch (for the sounds) with the game fixtures in its data root.
services_test::LaunchOptions WithGameData() {
  services_test::LaunchOptions o;
  // Sound effects are switched on in the configuration because the tests below count the clips
  // that are played.
  o.config["SoundEffect"] = true;
  o.files = [](const services_test::TempDir& dir) {
    namespace fs = std::filesystem;
    fs::copy(game_test::DataRoot(), dir.Path(), fs::copy_options::recursive);
    fs::create_directory_symlink(fs::path(DINOHERD_SOURCE_DATA_DIR) / "Sounds", dir.Path() / "Sounds");
  };
  return o;
}

// The launch is declared before the scene because members are built in declaration order and the
// scene needs the launch's world. On the way out the scene goes first, while that world still
// exists.
struct SoundGame {
  SoundGame() : scene(launch.world, Options{.player = true, .setRoot = false}) { scene.Frames(1); }
  engine::SilentAudioDevice& Device() { return *launch.world.GetSystem<engine::AudioSystem>().Silent(); }
  services_test::Launch launch{WithGameData()};
  GameScene scene;
};

}  // namespace

TEST(Character, DragDirectionGivesTheTargetYaw) {
  struct Case {
    float x, y, yaw;
  };
  // The yaw is measured from straight up, clockwise: (1, 0) is 90 and (5, 5) is 45. Only the
  // direction matters, not the length of the drag. Straight down reads -180, and a drag of zero
  // length gives 0.
  for (const Case& c : {Case{0, 1, 0}, Case{1, 0, 90}, Case{-1, 0, -90}, Case{0, -1, -180}, Case{0, 0, 0},
                        Case{5, 5, 45}, Case{-30, -30, -135}, Case{0.001f, 200, 0}}) {
    const float yaw = Character::TargetYaw(c.x, c.y);
    EXPECT_NEAR(yaw, c.yaw, 0.05f) << c.x << ", " << c.y;
    EXPECT_GE(yaw, -180.0f);
    EXPECT_LT(yaw, 180.0f) << "the angle lies in (-180, 180]";
  }
}

TEST(Character, SteersTheLeaderOnlyWhilePlaying) {
  LocalGame g(WithPlayer());
  auto& s = g.scene;
  s.Frames(1);
  ASSERT_EQ(s.player->GetCharacter(), s.character);
  ASSERT_EQ(s.character->Leader(), s.leader);
  for (States st : {States::Home, States::Win, States::Lose}) {
    // Home is already the current state after the first frame. Win and Lose are each reached
    // through a fresh Home and Playing, as in a real level.
    if (st != States::Home) {
      s.game->state(States::Home);
      s.game->state(States::Playing);
      s.game->state(st);
    }
    // If this drag to the right were accepted, the leader would start turning toward 90. After a
    // second it must still face 0.
    s.character->GesturePanDistance(1, 0);
    s.Seconds(1);
    EXPECT_NEAR(Yaw(s.leader->Owner()), 0, 0.5f) << StateName(st);
  }
  s.game->state(States::Home);
  s.game->state(States::Playing);
  for (const auto& [x, y, yaw] : {std::tuple{1.f, 0.f, 90.f}, std::tuple{0.f, -1.f, 180.f}, std::tuple{-1.f, 0.f, 270.f},
                                  std::tuple{0.f, 0.f, 0.f}}) {
    // One report turns the leader by one frame's worth only, so the drag is repeated for 60
    // frames. The directions follow on from each other, and the final zero drag has to bring the
    // leader from 270 back to 0.
    for (int i = 0; i < 60; ++i) {
      s.character->GesturePanDistance(x, y);
      s.Frames(1);
    }
    EXPECT_NEAR(Yaw(s.leader->Owner()), yaw, 1.0f) << x << ", " << y;
  }
}

TEST(Player, HomePutsTheAvatarOnTheNewMapsSpawnPoint) {
  LocalGame g(WithPlayer());
  auto& s = g.scene;
  s.Frames(1);
  const engine::Vec3 spawn = s.game->map()->GetSpawnPoint();
  // If the spawn point were the origin, an avatar that was never moved would pass the next check.
  EXPECT_GT(glm::length(spawn), 0.0f) << "fixture waypoints are away from the origin";
  EXPECT_NEAR(glm::length(s.player->GetTransform().Position() - spawn), 0, 1e-4f);
  s.game->state(States::Playing);
  // The character is moved away from the avatar and switched off, so Home has both to undo.
  s.character->Owner().GetTransform().SetLocalPosition({3, 0, 4});
  s.character->Owner().SetActive(false);
  s.game->state(States::Home);
  s.Frames(1);
  EXPECT_NEAR(glm::length(s.player->GetTransform().Position() - s.game->map()->GetSpawnPoint()), 0, 1e-4f);
  EXPECT_NEAR(glm::length(s.character->Owner().GetTransform().LocalPosition()), 0, 1e-4f);
  EXPECT_TRUE(s.character->Owner().ActiveSelf()) << "the character comes back for the new level";
}

TEST(Player, TheLeadersDefeatLosesTheLevel) {
  LocalGame g(WithPlayer());
  auto& s = g.scene;
  s.Frames(1);
  s.game->state(States::Playing);
  // The event is raised by hand, without the leader's own defeat, so this tests just the link from
  // the event to the lost level.
  s.leader->OnLose.Invoke();
  EXPECT_EQ(s.game->state(), States::Lose);
}

// A leader object serves one level: on Home a beaten character makes way for a fresh
// copy of the default one, which steers the next level; a living one stays.
TEST(Player, HomeReplacesABeatenCharacterWithAFreshOne) {
  LocalGame g(WithPlayer());
  auto& s = g.scene;
  // The template that Home copies when it finds the current character beaten.
  s.player->defaultCharacter = s.Neutral("Leaders/TestCharacter");
  s.Frames(1);
  s.game->state(States::Playing);
  s.game->state(States::Home);
  EXPECT_EQ(s.player->GetCharacter(), s.character) << "a leader that was not beaten is kept";

  s.game->state(States::Playing);
  s.leader->Lose();
  s.Frames(40);  // the defeat's shrink ends with the object switched off
  ASSERT_EQ(s.game->state(), States::Lose);
  s.game->state(States::Home);
  s.Frames(1);
  Character* fresh = s.player->GetCharacter();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, s.character);
  EXPECT_EQ(fresh->Owner().Parent(), &s.player->Owner());
  EXPECT_EQ(fresh->Owner().Name(), "Character");
  EXPECT_FALSE(fresh->Leader()->IsDead());
  EXPECT_TRUE(fresh->Owner().ActiveInHierarchy());
  // The copy has to end up on the new map's spawn point, like a character that was kept.
  EXPECT_NEAR(glm::length(fresh->Owner().GetTransform().Position() - s.game->map()->GetSpawnPoint()), 0, 1e-4f);

  s.game->state(States::Playing);
  for (int i = 0; i < 30; ++i) {  // each drag report turns one frame's worth
    fresh->GesturePanDistance(1, 0);
    s.Frames(1);
  }
  EXPECT_NEAR(Yaw(fresh->Owner()), 90, 1.0f) << "the new character steers";
  // The game must be listening to the new leader too, as a subscription to the replaced one would
  // not hear this.
  fresh->Leader()->OnLose.Invoke();
  EXPECT_EQ(s.game->state(), States::Lose) << "and its defeat loses the level";
}

TEST(Player, GiantPlaysOnEveryWriteAndGrowsOnce) {
  SoundGame g;
  auto& s = g.scene;
  // Drops whatever was played during the launch frame, so the counts below start from zero.
  g.Device().ClearPlays();
  // Frames between the writes keep them outside the sound's anti-repeat window.
  s.player->IsGiant(false);
  EXPECT_EQ(g.Device().PlayCount("Giant"), 1) << "even a write that changes nothing plays";
  s.Frames(3);
  s.player->IsGiant(true);
  s.Frames(3);
  s.player->IsGiant(true);
  // Three writes have given three plays, although the size changed only once.
  EXPECT_EQ(g.Device().PlayCount("Giant"), 3);
  EXPECT_TRUE(s.player->IsGiant());
  EXPECT_EQ(s.powerUser->GiantCount(), 1) << "grown once";
  s.player->IsGiant(false);
  EXPECT_FALSE(s.player->IsGiant());
  EXPECT_EQ(s.powerUser->GiantCount(), 0) << "the character the flag grew gives the growth back";
  // A character that the flag did not grow is left as it is.
  s.player->IsGiant(true);
  // With no character attached, the next write has nothing to shrink, so the growth given just
  // before stays at 1.
  s.player->SetCharacter(nullptr);
  s.player->IsGiant(false);
  EXPECT_EQ(s.powerUser->GiantCount(), 1);
  for (const auto& p : g.Device().Plays())
    if (p.clip == "Giant") {
      // The pitch may differ from one play to the next, so it is checked against a range.
      EXPECT_GE(p.pitch, 0.8f);
      EXPECT_LE(p.pitch, 1.2f);
    }
}

TEST(Player, InvincibilityEndsFourSecondsAfterTheFirstCall) {
  SoundGame g;
  auto& s = g.scene;
  s.game->state(States::Playing);
  g.Device().ClearPlays();
  // Counted from this call, the second call comes at 2 seconds, the leader is still invincible at
  // 3.9 and no longer at 4.1. If the second call restarted the timer, the effect would last until
  // 6.
  s.player->SetInvincible();
  EXPECT_TRUE(s.leader->IsInvincible());
  s.Seconds(2);
  s.player->SetInvincible();
  s.Seconds(1.9f);
  EXPECT_TRUE(s.leader->IsInvincible());
  s.Seconds(0.2f);
  EXPECT_FALSE(s.leader->IsInvincible()) << "the first call's timer ends it";
  // This goes past 6 seconds, when a timer of the second call would have run out, and the leader
  // must still be vulnerable.
  s.Seconds(2);
  EXPECT_FALSE(s.leader->IsInvincible());
  // The sound plays for each call, including the one made while the effect was already running.
  EXPECT_EQ(g.Device().PlayCount("Invincibility"), 2);
}
