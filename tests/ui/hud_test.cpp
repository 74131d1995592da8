// The HUD, the markers and the level summaries in the real game scene: what a
// player sees of the herds in a level, and what the win and lose pages tell.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/input/screen.h"
#include "engine/physics/box_collider.h"
#include "engine/render/camera.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/text.h"
#include "engine/ui/widget.h"
#include "game/game.h"
#include "game/layers.h"
#include "game/map.h"
#include "game/player.h"
#include "game_app.h"
#include "herd/dino_follower.h"
#include "herd/dino_leader.h"
#include "powers/bonus_menu.h"
#include "services/i18n_manager.h"
#include "services/qv_manager.h"
#include "ui/hud.h"
#include "ui/menus.h"
#include "ui/off_screen_indicator.h"

namespace {

// Runs the whole game without a window and checks what its HUD, markers and result pages show. The
// fixture boots the app and looks up the game and the HUD; Play() takes the home screen into a
// level; the tests then change herds or move objects, step a frame or more, and read labels,
// widths and visibility. Steps matter because the HUD catches up with a change in a later frame.
// The app owns the world, so all the pointers taken from it end with the app.
constexpr float kFrame = 1.0f / 60.0f;

// Gives each test its own booted game on the home screen. Preferences stay in memory and the seed
// is fixed, so no progress carries over from one test to the next and the first level played is
// level 1.
class Level : public ::testing::Test {
 protected:
  void SetUp() override {
    Options o;
    o.headless = true;
    o.inMemoryPrefs = true;
    o.seed = 5;
    o.dataDir = DINOHERD_SOURCE_DATA_DIR;
    app = std::make_unique<GameApp>(o);
    ASSERT_TRUE(app->Boot());
    // A few frames let the scene start before the game and the HUD are looked up.
    Frames(3);
    game = QVBehaviour::game();
    ASSERT_TRUE(game);
    hud = World().Find("Game/HudControl")->GetComponent<HerdHud>();
    ASSERT_TRUE(hud);
  }

  engine::World& World() { return app->GetWorld(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) app->Step(kFrame);
  }
  // Tests the condition before each frame and once more at the end, so it returns at once if
  // already true and gives up after 600 frames, 10 s of game time. The condition may act as well
  // as look, as the win test's does.
  bool Until(const std::function<bool()>& done, int frames = 600) {
    for (int i = 0; i < frames && !done(); ++i) Frames(1);
    return done();
  }
  // Takes the home screen into a level and returns two frames after Playing begins. It declines a
  // bonus offer first when one is showing, then waits for the play button to accept clicks. It can
  // be called again for a later level once the game is back on the home screen.
  void Play() {
    // From level 2 the home screen may offer a bonus first: no, thanks.
    auto* offer = dynamic_cast<BonusMenu*>(game->menuHome->bonusMenu.Get());
    if (offer && offer->Owner().ActiveInHierarchy() && offer->bNoThanks) {
      Frames(2);
      offer->bNoThanks->Click();
    }
    ASSERT_TRUE(Until([this] { return game->menuHome->bPlay->IsInteractable(); }));
    ASSERT_TRUE(game->menuHome->bPlay->Click());
    ASSERT_TRUE(Until([this] { return game->state() == States::Playing; }));
    Frames(2);
  }
  // Looks the leader up on each call, so after a level change it gives the leader the player has
  // then.
  DinoLeader* Mine() { return QVBehaviour::player()->GetCharacter()->Leader(); }
  // Living leaders other than the player's, in a vector of their own, so a caller can beat them
  // one by one while looping. Beaten rivals drop out of later calls.
  std::vector<DinoLeader*> Rivals() {
    std::vector<DinoLeader*> out;
    for (DinoLeader* l : DinoLeader::All(World()))
      if (l != Mine() && !l->IsDead()) out.push_back(l);
    return out;
  }
  // A missing object gives a text naming its path, so the failed check prints what was not found.
  std::string Summary(const std::string& path) {
    engine::SceneObject* o = World().Find(path);
    return o ? o->GetComponent<engine::Text>()->text : "(no " + path + ")";
  }

  // Owns everything the two pointers below refer to.
  std::unique_ptr<GameApp> app;
  Game* game = nullptr;
  HerdHud* hud = nullptr;
};

TEST_F(Level, TheHudListsEveryHerdInItsColourAndEachRivalMarkerCarriesItsCount) {
  EXPECT_FALSE(hud->hud->IsActiveAndEnabled()) << "no HUD on the home screen";
  EXPECT_FALSE(hud->indicators->IsActiveAndEnabled());
  Play();
  EXPECT_TRUE(hud->hud->IsActiveAndEnabled());
  EXPECT_TRUE(hud->indicators->IsActiveAndEnabled());
  EXPECT_EQ(hud->tLevel->text, "LEVEL 1");
  // The title follows a change of language during the level.
  I18nManager* i18n = QVBehaviour::qvManager()->i18nManager();
  ASSERT_TRUE(i18n);
  i18n->NextLanguages();
  Frames(1);
  // Makes sure the new language has another word for the title; if it did not, the next check
  // would pass without any change of language.
  EXPECT_NE(i18n->GetString("LEVEL"), "LEVEL");
  EXPECT_EQ(hud->tLevel->text, i18n->GetString("LEVEL") + " 1");

  const std::vector<DinoLeader*> rivals = Rivals();
  ASSERT_EQ(static_cast<int>(rivals.size()), game->map()->NbIA());
  ASSERT_GE(rivals.size(), 1u);
  // Grow the player's herd so the bar has something to share out.
  Mine()->GainMembers(5, Mine()->GetTransform().Position());
  // The new members need a couple of frames to reach the bar.
  Frames(2);
  const std::vector<HerdHud::Herd> herds = hud->Herds();
  // One entry for each rival plus the player, who comes first.
  ASSERT_EQ(herds.size(), rivals.size() + 1);
  EXPECT_TRUE(herds[0].isPlayer);
  // rivalWidth is overwritten on each pass and ends as the last rival's width, which is the one
  // compared with the player's.
  float playerWidth = 0, rivalWidth = 0;
  for (size_t i = 0; i < herds.size(); ++i) {
    engine::Image* seg = hud->Segment(i);
    ASSERT_TRUE(seg && seg->Owner().ActiveInHierarchy()) << i;
    EXPECT_EQ(seg->color, herds[i].leader->Color()) << i;
    (i == 0 ? playerWidth : rivalWidth) = seg->GetWidget().RectSize().x;
  }
  EXPECT_GT(playerWidth, rivalWidth) << "the larger herd takes more of the bar";

  for (DinoLeader* r : rivals) {
    EXPECT_EQ(r->CountLabel()->color, r->Color()) << "labels take their herd's colour";
    Target* t = r->Owner().GetComponentInChildren<Target>();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->TargetColor(), r->Color());
    ASSERT_TRUE(t->indicator) << "every rival has a box or an arrow";
    // The marker must show the plain count, so a herd of 3 reads "3".
    EXPECT_EQ(t->indicator->DistanceText()->text, std::to_string(r->CrowdCount()));
  }
  // Invincibility shows as the saturated count.
  rivals[0]->SetInvincible(true);
  // The marker picks up the new count on the next frame.
  Frames(1);
  EXPECT_EQ(rivals[0]->Owner().GetComponentInChildren<Target>()->indicator->DistanceText()->text, "10000");
}

TEST_F(Level, CountLabelsHideBehindBuildingsAndNeverCoverTheHomeTitle) {
  engine::Camera* camera = engine::Camera::Main(World());
  ASSERT_TRUE(camera);
  const engine::Vec3 eye = camera->GetTransform().Position();
  // A point straight behind a building, seen from the camera.
  engine::BoxCollider* building = nullptr;
  for (engine::BoxCollider* b : game->map()->Owner().GetComponentsInChildren<engine::BoxCollider>())
    if (b->Owner().Layer() == Layers::BUILDINGS) {
      building = b;
      break;
    }
  ASSERT_TRUE(building);
  const engine::Vec3 centre = building->GetTransform().Position() + engine::Vec3(0, 2, 0);
  // Extends the line from the camera through the building by 60 units, so the building lies
  // between the eye and the point.
  const engine::Vec3 behind = centre + glm::normalize(centre - eye) * 60.0f;
  const engine::Vec3 open = eye + camera->GetTransform().Forward() * 5.0f;  // nothing in between
  EXPECT_TRUE(hud->Occluded(behind));
  EXPECT_FALSE(hud->Occluded(open));

  // On the home screen: a label that would sit on the title is hidden; one in the open is not.
  ASSERT_EQ(game->state(), States::Home);
  engine::Widget* title = hud->homeTitle.Get();
  ASSERT_TRUE(title && title->Owner().ActiveInHierarchy());
  const engine::Vec2 screen(static_cast<float>(1242), static_cast<float>(2688));
  // A ray through the middle of the title: a point on it appears under the title whatever its
  // depth.
  const engine::Ray onTitle = camera->ScreenPointToRay(title->ScreenRect().Center(), screen.x, screen.y);
  const engine::Vec3 under = onTitle.origin + onTitle.direction * 3.0f;
  EXPECT_TRUE(hud->CoversTitle(under, 0.8f, 2));
  EXPECT_FALSE(hud->CoversTitle(open, 0.8f, 2));
  // A neutral's value under the title goes too, and comes back once the title is gone.
  DinoFollower* neutral = nullptr;
  // Looks for an animal without a leader that also carries a text, since its value label is what
  // gets hidden.
  for (DinoFollower* f : game->map()->Owner().GetComponentsInChildren<DinoFollower>())
    if (!f->HasLeader() && f->Owner().GetComponentInChildren<engine::Text>()) {
      neutral = f;
      break;
    }
  ASSERT_TRUE(neutral);
  engine::Text* value = neutral->Owner().GetComponentInChildren<engine::Text>();
  // How far the label sits from its animal. Subtracting it below puts the label, not the animal,
  // on the ray, 12 units from the camera.
  const engine::Vec3 offset = value->GetTransform().Position() - neutral->GetTransform().Position();
  neutral->GetTransform().SetPosition(onTitle.origin + onTitle.direction * 12.0f - offset);
  Frames(1);
  EXPECT_FALSE(value->Enabled());
  Play();
  // Leaving the home screen removes the title, and the label must be switched on again without the
  // test touching it.
  EXPECT_TRUE(value->Enabled());
  EXPECT_FALSE(hud->CoversTitle(under, 0.8f, 2)) << "there is no title in a level";
}

TEST_F(Level, OnlyCountLabelsInThePictureAreTestedForBuildings) {
  engine::Camera* camera = engine::Camera::Main(World());
  ASSERT_TRUE(camera);
  const engine::Vec2 screen = World().GetSystem<engine::Screen>().Size();
  const engine::Transform& eye = camera->GetTransform();
  EXPECT_TRUE(HerdHud::OnPicture(*camera, screen, eye.Position() + eye.Forward() * 20.0f));
  EXPECT_FALSE(HerdHud::OnPicture(*camera, screen, eye.Position() - eye.Forward() * 20.0f)) << "behind the camera";
  // Slightly in front of the camera but 500 units to the right, so it is the sideways limit that
  // rejects it, not the depth.
  EXPECT_FALSE(HerdHud::OnPicture(*camera, screen, eye.Position() + eye.Right() * 500.0f + eye.Forward()))
      << "far off to the side";

  // A rival standing behind a building in the picture has its count hidden; out
  // of the picture it is not tested (nothing of it is drawn) and shows again.
  Play();
  DinoLeader* rival = Rivals().front();
  engine::Text* label = rival->CountLabel();
  ASSERT_TRUE(label);
  // Read after Play(), so the points below are worked out from the camera's position in the level.
  const engine::Vec3 from = eye.Position();
  // Points straight behind buildings from the camera: one in the picture, one out of it.
  std::optional<engine::Vec3> behind, behindOut;
  for (engine::BoxCollider* b : game->map()->Owner().GetComponentsInChildren<engine::BoxCollider>()) {
    if (b->Owner().Layer() != Layers::BUILDINGS) continue;
    const engine::Vec3 c = b->GetTransform().Position() + engine::Vec3(0, 2, 0);
    const engine::Vec3 p = c + glm::normalize(c - from) * 40.0f;
    // Skips a building whose far point can still be seen, for instance over its roof; only hidden
    // points are of use here.
    if (!hud->Occluded(p)) continue;
    (HerdHud::OnPicture(*camera, screen, p) ? behind : behindOut) = p;
  }
  // Both kinds are needed: without one of them the comparison below would prove nothing.
  ASSERT_TRUE(behind && behindOut) << "buildings in and out of the picture";
  rival->GetTransform().SetPosition(*behind - engine::Vec3(0, 1, 0));
  Frames(1);
  EXPECT_FALSE(label->Enabled()) << "behind a building, in view";
  // This point is hidden by a building too, yet the label must show, so being outside the picture
  // has to take precedence over the building test.
  rival->GetTransform().SetPosition(*behindOut - engine::Vec3(0, 1, 0));
  Frames(1);
  EXPECT_TRUE(label->Enabled()) << "behind a building, out of the picture";
  // Going back shows that the label's state is worked out afresh and does not stick after the
  // first change.
  rival->GetTransform().SetPosition(*behind - engine::Vec3(0, 1, 0));
  Frames(1);
  EXPECT_FALSE(label->Enabled()) << "back in view";
}

TEST_F(Level, WinAndLosePagesTellTheLevelAndWhatHappened) {
  Play();
  // Taken before the rivals fall, as Rivals() leaves out the dead and would be empty afterwards.
  const int rivals = game->map()->NbIA();
  Mine()->GainMembers(4, Mine()->GetTransform().Position());
  // 30 frames at 1/60 s are half a second, which the summary must round down to 0:00.
  Frames(30);
  for (DinoLeader* r : Rivals()) r->Lose(Mine());
  ASSERT_TRUE(Until([this] { return game->state() == States::Win; }));
  const std::string win = Summary("Game/UI/MenuWin/WinPage/Panel/Summary");
  // All beaten out of all: with 3 rivals the text is "3/3".
  const std::string beaten = std::to_string(rivals) + "/" + std::to_string(rivals);
  EXPECT_NE(win.find("LEVEL 1"), std::string::npos) << win;
  EXPECT_NE(win.find("Rivals beaten: " + beaten), std::string::npos) << win;
  EXPECT_NE(win.find("Recruited: "), std::string::npos) << win;
  // The members gained above must be counted, so a zero here would mean they were missed.
  EXPECT_EQ(win.find("Recruited: 0"), std::string::npos) << win;
  EXPECT_NE(win.find("Time: 0:00"), std::string::npos) << "half a second played: " << win;

  // The next button sits inside the page's panel.
  const engine::Rect panel = World().Find("Game/UI/MenuWin/WinPage/Panel")->GetComponent<engine::Widget>()->ScreenRect();
  const engine::Rect next = game->menuWin->bNext->GetWidget().ScreenRect();
  // With its two opposite corners inside the panel, the whole button is inside.
  EXPECT_TRUE(panel.Contains(next.min) && panel.Contains(next.max));

  Frames(2);  // the win menu binds its button in its start step
  ASSERT_TRUE(game->menuWin->bNext->Click());
  // The unlock page follows; its gauge moves, then it offers next (or a claim) in turn.
  ASSERT_TRUE(Until([this] {
    // This condition also plays the pages: on each poll it clicks the next button or the one named
    // BFree if it is interactable, until the game is back on the home screen. The menu is fetched
    // again on each poll.
    MenuWin* w = game->menuWin.Get();
    for (engine::Button* b : w->Owner().GetComponentsInChildren<engine::Button>())
      if (b->IsInteractable() && (b == w->bNext.Get() || b->Owner().Name() == "BFree")) b->Click();
    return game->state() == States::Home;
  })) << static_cast<int>(game->state());
  Frames(2);
  // From the second level on a bonus offer may come first, which Play() turns down.
  Play();
  EXPECT_EQ(hud->tLevel->text, "LEVEL 2") << "the title names the level being played";
  // Loses straight away with no rival beaten, which is the 0 the lose page must show; the total
  // after the slash is left open.
  Mine()->Lose();
  ASSERT_TRUE(Until([this] { return game->state() == States::Lose; }));
  const std::string lose = Summary("Game/UI/MenuLose/Summary");
  EXPECT_NE(lose.find("LEVEL 2"), std::string::npos) << lose;
  EXPECT_NE(lose.find("Rivals beaten: 0/"), std::string::npos) << lose;
  const engine::Rect losePanel = World().Find("Game/UI/MenuLose/Panel")->GetComponent<engine::Widget>()->ScreenRect();
  const engine::Rect retry = game->menuLose->bRetry->GetWidget().ScreenRect();
  EXPECT_TRUE(losePanel.Contains(retry.min) && losePanel.Contains(retry.max));
}

}  // namespace
