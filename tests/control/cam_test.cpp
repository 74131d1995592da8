/*
 * Checks how the camera rig answers to herd size, game state, chosen targets and buildings in its
 * line of sight. Most tests wire a small rig by hand, change one of these inputs, then step the
 * world or call Cam directly and read the virtual cameras, renderers or impulses back. With no
 * brain in that rig, the real camera keeps the pose a test gives it, which makes the sight lines
 * exact. The last test loads the game's own control scene instead, where a brain moves the real
 * camera, and measures the view that results.
 */
#include <gtest/gtest.h>

#include "control/cam.h"
#include "control/scenery.h"
#include "control_fixture.h"
#include "engine/camera_rig/camera_brain.h"
#include "engine/camera_rig/impulse_source.h"
#include "engine/camera_rig/virtual_camera.h"
#include "engine/physics/box_collider.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "herd/dino_follower.h"

using control_test::GameScene;
using engine::Vec3;

namespace {

// A hand-built rig: the real camera stays where the test puts it (no brain).
struct CamScene : GameScene {
  engine::Camera* camera = nullptr;
  engine::VirtualCamera* gameCam = nullptr;
  engine::VirtualCamera* selectCam = nullptr;
  engine::ImpulseSource* impulse = nullptr;
  Cam* cam = nullptr;

  CamScene() {
    auto* rig = world.CreateObject("Camera", root);
    // Held inactive while it is put together, so that Cam goes live only once its three camera
    // references are set.
    rig->SetActive(false);
    camera = world.CreateObject("Main Camera", rig)->AddComponent<engine::Camera>();
    gameCam = world.CreateObject("GameCam", rig)->AddComponent<engine::VirtualCamera>();
    selectCam = world.CreateObject("SelectCam", rig)->AddComponent<engine::VirtualCamera>();
    // Not handed to Cam: it sits on the same object, and the shake test checks that Cam uses this
    // one.
    impulse = rig->AddComponent<engine::ImpulseSource>();
    cam = rig->AddComponent<Cam>();
    cam->qvCamera = camera;
    cam->gameCam = gameCam;
    cam->selectCam = selectCam;
    rig->SetActive(true);
  }

  // Puts the camera at `from` looking along +Z.
  void Aim(Vec3 from) {
    camera->GetTransform().SetPosition(from);
    camera->GetTransform().SetRotation(engine::kIdentityQuat);
  }

  // A block on the buildings' layer with a renderer on itself and one on a child.
  engine::SceneObject* Block(const std::string& name, Vec3 at, bool isBuilding = true) {
    auto* o = world.CreateObject(name, root);
    o->SetLayer(Cam::BUILDING_LAYER);
    o->GetTransform().SetPosition(at);
    // Reaches 2 units each way from `at`: a block at z = -10 covers -12 to -8, and one at x = 0
    // stays clear of a sight line at x = 10.
    o->AddComponent<engine::BoxCollider>()->size = Vec3(4.0f);
    o->AddComponent<engine::MeshRenderer>();
    // A second renderer below the first, so hiding the block has to reach its children too.
    world.CreateObject("Roof", o)->AddComponent<engine::MeshRenderer>();
    if (isBuilding) o->AddComponent<Building>();
    return o;
  }
};

// Also checks that the flag matches the renderers: a block flagged transparent with even one
// renderer still on fails here. The object must carry a Building, since it is used without a null
// check.
bool Hidden(engine::SceneObject* o) {
  Building* b = o->GetComponent<Building>();
  bool anyShown = false;
  for (auto* m : o->GetComponentsInChildren<engine::MeshRenderer>()) anyShown |= m->Enabled();
  EXPECT_EQ(b->IsTransparent(), !anyShown) << o->Name() << ": flag and renderers agree";
  return b->IsTransparent();
}

}  // namespace

TEST(CamZoom, TheGameCameraDrawsBackTwoMetresPerTwentyWeightedMembers) {
  struct Case {
    float multiplier;
    int followers;
    float powerDezoom, distance;
  };
  // The rows fit 20 + 2 x floor(multiplier x followers / 20) + powerDezoom. At x1.5, 13 followers
  // weigh 19.5 and add nothing, while 14 weigh 21 and add one step of 2. The power's share is not
  // rounded: 22 + 5.5 = 27.5.
  for (const Case& c : {Case{1, 0, 0, 20}, Case{1, 19, 0, 20}, Case{1, 20, 0, 22}, Case{1, 39, 0, 22},
                        Case{1, 40, 0, 24}, Case{2, 9, 0, 20}, Case{2, 10, 0, 22}, Case{1.5f, 13, 0, 20},
                        Case{1.5f, 14, 0, 22}, Case{1, 19, 10, 30}, Case{1, 20, 5.5f, 27.5f}}) {
    EXPECT_FLOAT_EQ(Cam::DezoomDistance(c.multiplier, c.followers, c.powerDezoom), c.distance)
        << c.multiplier << " x " << c.followers << " + " << c.powerDezoom;
  }
}

TEST(CamZoom, EveryFrameOutsideHomeTheLeadersHerdSetsTheGameCameraDistance) {
  CamScene s;
  Character* character = s.AddPlayer();
  ASSERT_TRUE(character->Leader());
  s.game->state(States::Playing);
  // The leader has no followers yet, so the distance is the base 20 plus this 3.
  s.cam->PowerDezoom(3);
  s.Step();
  EXPECT_FLOAT_EQ(s.gameCam->GetFramingBody()->cameraDistance, 23.0f);

  s.game->state(States::Lose);
  // Replaces the earlier 3 rather than adding to it: 20 + 10 gives 30, not 33.
  s.cam->PowerDezoom(10);
  s.Step();
  EXPECT_FLOAT_EQ(s.gameCam->GetFramingBody()->cameraDistance, 30.0f) << "also after the level";

  s.game->state(States::Home);
  // The power's 10 is still set, so an update on the home screen would show as 30 instead of 12.
  s.gameCam->GetFramingBody()->cameraDistance = 12;
  s.Step();
  EXPECT_FLOAT_EQ(s.gameCam->GetFramingBody()->cameraDistance, 12.0f) << "not on the home screen";
}

TEST(CamZoom, RecruitsAndTheGiantMultiplierWidenTheView) {
  CamScene s;
  DinoLeader* leader = s.AddPlayer()->Leader();
  s.game->state(States::Playing);
  auto recruit = [&](int n) {
    for (int i = 0; i < n; ++i) {
      auto* f = s.world.CreateObject("Follower", s.root)->AddComponent<DinoFollower>();
      leader->GainMember(f, 0);
    }
  };
  struct Step {
    int recruits;
    float multiplier, distance;
  };
  // Recruits add up from row to row, so the herd counts 19, 20, 20 and 40. Twenty members at x2
  // and forty at x1 both weigh 40 and must give the same 24.
  for (const Step& st : {Step{19, 1, 20}, Step{1, 1, 22}, Step{0, 2, 24}, Step{20, 1, 24}}) {
    recruit(st.recruits);
    leader->CrowdMultiplier(st.multiplier);
    // Read at once: without a nav mesh the herd's own frame may scatter its members.
    s.cam->CheckDezoom();
    EXPECT_FLOAT_EQ(s.gameCam->GetFramingBody()->cameraDistance, st.distance)
        << leader->FollowerCount() << " members at x" << st.multiplier;
  }
}

TEST(CamZoom, WithoutAPlayerOrALeaderTheCameraKeepsItsDistance) {
  CamScene s;
  s.game->state(States::Playing);
  // The formula never goes below 20 without a negative power, so any write by Cam would show
  // against 17.
  s.gameCam->GetFramingBody()->cameraDistance = 17;
  s.Step();
  EXPECT_FLOAT_EQ(s.gameCam->GetFramingBody()->cameraDistance, 17.0f);

  // The second half has a player whose character has no DinoLeader on its object, so the missing
  // leader is tested apart from the missing player.
  auto* p = s.world.CreateObject("Player", s.root);
  auto* bare = s.world.CreateObject("Character", p)->AddComponent<Character>();
  p->AddComponent<Player>()->SetCharacter(bare);
  s.Step();
  EXPECT_FLOAT_EQ(s.gameCam->GetFramingBody()->cameraDistance, 17.0f);
}

TEST(CamSwitching, PlayingShowsTheGameCameraHomeTheSelectionOneOtherStatesKeepTheirs) {
  CamScene s;
  struct Step {
    States state;
    bool gameOn, selectOn;
  };
  // Order matters: Lose and Win each come right after Playing, so they show that the game camera
  // is kept. There is no Step in the loop, so the switch must happen within the state change
  // itself.
  for (const Step& st : {Step{States::Playing, true, false}, Step{States::Lose, true, false},
                         Step{States::Home, false, true}, Step{States::Playing, true, false},
                         Step{States::Win, true, false}, Step{States::Home, false, true}}) {
    s.game->state(st.state);
    EXPECT_EQ(s.gameCam->Enabled(), st.gameOn) << StateName(st.state);
    EXPECT_EQ(s.selectCam->Enabled(), st.selectOn) << StateName(st.state);
  }
}

TEST(CamTargets, BothCamerasFrameThePlayersCharacterUntilToldOtherwise) {
  CamScene s;
  Character* character = s.AddPlayer();
  s.Step();
  EXPECT_EQ(s.gameCam->follow.Get(), &character->Owner());
  EXPECT_EQ(s.gameCam->lookAt.Get(), &character->Owner());
  EXPECT_EQ(s.selectCam->follow.Get(), &character->Owner());
  EXPECT_EQ(s.selectCam->lookAt.Get(), &character->Owner());

  auto* chosen = s.world.CreateObject("Chosen");
  s.cam->SetTarget(&chosen->GetTransform());
  s.cam->SetFollow(&chosen->GetTransform());
  s.Step();
  EXPECT_EQ(s.gameCam->follow.Get(), chosen);
  EXPECT_EQ(s.selectCam->lookAt.Get(), chosen);

  // Destroyed at once rather than at the end of a frame, so the next Step already meets the dead
  // target.
  s.world.DestroyImmediate(chosen);
  s.Step();
  EXPECT_EQ(s.gameCam->follow.Get(), &character->Owner()) << "a vanished target falls back to the player";
  EXPECT_EQ(s.selectCam->follow.Get(), &character->Owner());
}

TEST(CamTargets, TheSelectionDistanceAppliesAtOnceAndFramingFollowsOnTheTweensFirstUpdate) {
  CamScene s;
  engine::FramingBody* body = s.selectCam->GetFramingBody();
  // A known starting value, so the check below can tell that SetDistance has not touched the
  // offset yet.
  body->trackedObjectOffset = Vec3(0.0f);
  s.cam->SetDistance(12);
  EXPECT_FLOAT_EQ(body->cameraDistance, 12.0f);
  EXPECT_FLOAT_EQ(body->trackedObjectOffset.y, 0.0f) << "the offset waits for the tween";
  s.Step();
  // One frame must bring the full values, not a part of the way: an offset of 1.5 and a near plane
  // of about 5.67.
  EXPECT_FLOAT_EQ(body->trackedObjectOffset.y, (12 - 8) * 0.25f + 0.5f);
  EXPECT_FLOAT_EQ(s.selectCam->nearClipPlane, (12 - 8) / 1.5f + 3);

  // A second choice before the first tween ends wins.
  s.cam->SetDistance(8);
  // 1.5 seconds of frames give anything left over from the choice of 12 a chance to write its
  // values back.
  s.Step(90);
  EXPECT_FLOAT_EQ(body->cameraDistance, 8.0f);
  EXPECT_FLOAT_EQ(body->trackedObjectOffset.y, 0.5f);
  EXPECT_FLOAT_EQ(s.selectCam->nearClipPlane, 3.0f);
  EXPECT_FLOAT_EQ(s.gameCam->nearClipPlane, 0.3f) << "the game camera's lens is untouched";

  // A very close framing keeps the near plane in front of the lens.
  s.cam->SetDistance(2);
  s.Step();
  // The formula alone would give (2 - 8) / 1.5 + 3 = -1, so only a lower limit keeps the plane
  // above zero.
  EXPECT_GT(s.selectCam->nearClipPlane, 0.0f);
}

TEST(CamShake, ShakeEmitsFromTheCamerasImpulseSource) {
  CamScene s;
  std::vector<float> heard;
  s.impulse->onImpulse.Subscribe([&](float f) { heard.push_back(f); });
  EXPECT_EQ(s.cam->Impulse(), s.impulse);
  s.cam->Shake(4);
  // Comparing the whole list also proves that one shake emits a single impulse, at the strength
  // asked for.
  EXPECT_EQ(heard, (std::vector<float>{4}));
}

TEST(CamBuildings, OnlyTheFirstBuildingOnTheLineOfSightIsHiddenAndItShowsAgainOnceClear) {
  CamScene s;
  Character* character = s.AddPlayer();
  engine::SceneObject* a = s.Block("A", {0, 1, -10});
  engine::SceneObject* a2 = s.Block("A2", {0, 1, -5});
  engine::SceneObject* b = s.Block("B", {10, 1, -10});
  s.Block("Wall", {20, 1, -10}, false);
  // Its near face is at z = 4, past the player at z = 0, so only a ray that runs on beyond the
  // player could hit it.
  engine::SceneObject* beyond = s.Block("Beyond", {30, 1, 6});
  // Camera and player share one x, 20 units apart along z. The cases lie 10 apart in x, so each
  // look meets only the blocks of its own lane.
  auto lookFrom = [&](float x) {
    s.Aim({x, 1, -20});
    character->GetTransform().SetPosition({x, 1, 0});
    s.Step();
  };
  // The sight test runs only away from the home screen, as the end of this test shows.
  s.game->state(States::Playing);

  lookFrom(0);
  EXPECT_TRUE(Hidden(a));
  EXPECT_FALSE(Hidden(a2)) << "only the nearest one";
  EXPECT_EQ(s.cam->CurrentTransparent(), a);

  lookFrom(10);
  EXPECT_TRUE(Hidden(b));
  EXPECT_FALSE(Hidden(a)) << "the previous one shows again";

  lookFrom(20);
  EXPECT_TRUE(Hidden(b)) << "a blocker that is no building changes nothing";
  EXPECT_EQ(s.cam->CurrentTransparent(), b);

  lookFrom(30);
  EXPECT_FALSE(Hidden(b));
  EXPECT_FALSE(Hidden(beyond)) << "the ray stops at the player";
  EXPECT_EQ(s.cam->CurrentTransparent(), nullptr);

  // On the home screen the test pauses: what is hidden stays hidden.
  lookFrom(0);
  ASSERT_TRUE(Hidden(a));
  s.game->state(States::Home);
  // The same clear lane that brought B back above; only the state differs, so A staying hidden is
  // due to Home.
  lookFrom(30);
  EXPECT_TRUE(Hidden(a));
}

TEST(CamBuildings, SetTransparencyTogglesEveryRendererOnlyOnAChange) {
  CamScene s;
  engine::SceneObject* o = s.Block("A", {0, 0, 0});
  Building* b = o->GetComponent<Building>();
  EXPECT_EQ(b->Meshes().size(), 2u);
  b->SetTransparency(true);
  EXPECT_TRUE(Hidden(o));
  // A renderer switched back on by someone else stays on while nothing changes.
  o->GetComponent<engine::MeshRenderer>()->SetEnabled(true);
  b->SetTransparency(true);
  // Read directly, because Hidden would fail here: the flag says transparent while one renderer is
  // on.
  EXPECT_TRUE(o->GetComponent<engine::MeshRenderer>()->Enabled());
  b->SetTransparency(false);
  EXPECT_FALSE(Hidden(o));
}

TEST(CamScene, TheControlSceneWiresTheRigAndSwitchesTheLiveCameraWithTheState) {
  GameScene s;
  Character* character = s.AddPlayer({0, 0, 0});
  engine::SceneObject* control = s.Load("Scenes/Control", s.root);
  ASSERT_TRUE(control);
  Cam* cam = QVBehaviour::cam();
  ASSERT_TRUE(cam);
  ASSERT_TRUE(cam->qvCamera);
  EXPECT_TRUE(cam->qvCamera->Owner().CompareTag("MainCamera"));
  ASSERT_TRUE(cam->Impulse());
  auto* brain = cam->qvCamera->Owner().GetComponent<engine::CameraBrain>();
  ASSERT_TRUE(brain);

  s.game->state(States::Home);
  s.Step();
  EXPECT_EQ(brain->Live(), cam->selectCam.Get());
  s.game->state(States::Playing);
  // Two seconds, so the move from the selection camera can settle before the view is measured.
  s.Step(120);
  EXPECT_EQ(brain->Live(), cam->gameCam.Get());
  const Vec3 toLeader = character->GetTransform().Position() - cam->qvCamera->GetTransform().Position();
  EXPECT_GT(toLeader.z, 0) << "from behind";
  // Forward points below the horizon, so its y is negative and the sign is turned: y = -0.766
  // gives 50 degrees.
  const float pitch = glm::degrees(std::asin(-glm::normalize(cam->qvCamera->GetTransform().Forward()).y));
  EXPECT_NEAR(pitch, 50, 5) << "looking down at the leader";
  // A leader without followers gets the base distance of 20.
  EXPECT_NEAR(glm::length(toLeader), 20, 1.5f) << "the framing distance with a small herd";
}
