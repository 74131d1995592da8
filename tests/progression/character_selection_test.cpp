// The character selection in the real game scene: what the first launch shows,
// browsing round the catalog with the entries that are not shown skipped, the
// rewarded unlock and the choice kept across a restart, a stored position out of
// range, a catalog with nothing to show, and the water dinosaurs' biome.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "control/cam.h"
#include "engine/camera_rig/virtual_camera.h"
#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/data_manager.h"
#include "game/game.h"
#include "game/player.h"
#include "progression/dino_datas.h"
#include "progression/menu_character_selection.h"
#include "progression/selectable_character.h"
#include "register_components.h"
#include "ui/buttons.h"
#include "ui/menus.h"

namespace fs = std::filesystem;

namespace {

struct PrefsDir {
  PrefsDir() {
    char tmpl[] = "/tmp/dinoherd-selection-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~PrefsDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string File() const { return (path / "prefs.sqlite").string(); }
  fs::path path;
};

// One launch of the game scene over a preferences file; `before` writes the
// store before the scene is built.
struct Launch {
  explicit Launch(const std::string& prefs, const std::function<void(engine::Preferences&)>& before = {}) {
    RegisterAllComponents();
    world.GetSystem<engine::Resources>().SetRoot(DINOHERD_SOURCE_DATA_DIR);
    world.SetPreferences(engine::OpenPreferencesFile(prefs));
    if (before) before(world.GetPreferences());
    std::string error;
    root = engine::LoadScene(world, "Scenes/Game", &error);
    EXPECT_TRUE(root) << error;
    Seconds(1);  // the launch's Playing and Home, and the scale-in of the dinosaur shown
  }
  void Seconds(float s) {
    for (int i = 0; i < static_cast<int>(s * 60 + 0.5f); ++i) world.Step(1.0f / 60);
  }
  MenuCharacterSelection* Menu() const {
    Game* g = Game::Instance();
    MenuHome* home = g ? g->menuHome.Get() : nullptr;
    return home ? dynamic_cast<MenuCharacterSelection*>(home->customMenu.Get()) : nullptr;
  }
  int Shown() const { return Menu() && Menu()->Current() ? Menu()->Current()->Key() : -1; }
  bool PlayShown() const { return Game::Instance()->menuHome->bPlay->Owner().ActiveInHierarchy(); }
  bool UnlockShown() const { return Menu()->bRewardedAction->Owner().ActiveInHierarchy(); }

  engine::World world;
  engine::SceneObject* root = nullptr;
};

// Catalog keys of the shipped data, variant 0 (outside the A/B sample).
constexpr int REX = 1, TRIKE = 2, NESSIE = 3, ANKY = 9;

}  // namespace

TEST(MenuCharacterSelection, TheFirstLaunchShowsTheFirstEntryAsThePlayersOwnCharacter) {
  PrefsDir dir;
  Launch l(dir.File());
  MenuCharacterSelection* m = l.Menu();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Index(), 0);
  EXPECT_EQ(l.Shown(), REX);
  EXPECT_TRUE(l.PlayShown());
  EXPECT_FALSE(l.UnlockShown());
  SelectableCharacter* shown = m->CurrentCharacter();
  ASSERT_TRUE(shown);
  EXPECT_EQ(m->tNickname->text, shown->nickname);
  Character* c = QVBehaviour::player()->GetCharacter();
  ASSERT_TRUE(c);
  EXPECT_EQ(&c->Owner(), &shown->Owner()) << "the copy shown is the one the player steers";
  EXPECT_TRUE(shown->Owner().IsChildOf(QVBehaviour::player()->Owner()));
  EXPECT_FLOAT_EQ(shown->GetTransform().LocalScale().x, 1.0f) << "scaled in within half a second";
  EXPECT_FLOAT_EQ(QVBehaviour::cam()->selectCam->GetFramingBody()->cameraDistance, shown->cameraDist);
  EXPECT_EQ(m->iPower->sprite, "Sprites/Powers/Speed");
  EXPECT_EQ(Game::Instance()->biome, 0);
  EXPECT_EQ(l.root->GetComponentsInChildren<Character>().size(), 1u) << "the scene's first character is gone";
}

TEST(MenuCharacterSelection, BrowsingWrapsRoundAndSkipsWhatIsNeitherUnlockedNorComing) {
  PrefsDir dir;
  Launch l(dir.File());
  MenuCharacterSelection* m = l.Menu();
  ASSERT_TRUE(m);
  const int last = static_cast<int>(m->CharacterKeys().size()) - 1;
  // The last two entries are kept a surprise: neither unlocked nor shown as coming.
  struct Case {
    bool right;
    int index;
    int key;
    bool play;
  };
  for (const Case& c : {Case{false, last - 2, ANKY, false}, Case{true, 0, REX, true}, Case{true, 1, TRIKE, false},
                        Case{true, 2, NESSIE, false}, Case{false, 1, TRIKE, false}}) {
    SCOPED_TRACE(std::string(c.right ? "right" : "left") + " to " + std::to_string(c.index));
    m->btRight->interactable = m->btLeft->interactable = true;
    ASSERT_TRUE((c.right ? m->btRight : m->btLeft)->Click());
    l.Seconds(0.6f);
    EXPECT_EQ(m->Index(), c.index);
    EXPECT_EQ(l.Shown(), c.key);
    EXPECT_EQ(l.PlayShown(), c.play);
    EXPECT_EQ(l.UnlockShown(), !c.play);
    EXPECT_EQ(QVBehaviour::dataManager()->GetNumCharacter(), c.index) << "stored even when locked";
    EXPECT_EQ(l.root->GetComponentsInChildren<Character>().size(), 1u) << "the previous one has shrunk away";
  }
}

TEST(MenuCharacterSelection, ARewardedUnlockKeepsTheDinosaurPlayableAfterARestart) {
  PrefsDir dir;
  {
    Launch l(dir.File());
    MenuCharacterSelection* m = l.Menu();
    m->btRight->Click();
    l.Seconds(0.6f);
    ASSERT_EQ(l.Shown(), TRIKE);
    ASSERT_TRUE(l.UnlockShown());
    // What the button runs once its advert was watched to the end.
    m->bRewardedAction->ExecuteAction();
    EXPECT_TRUE(l.PlayShown());
    EXPECT_FALSE(l.UnlockShown());
    EXPECT_TRUE(l.Menu()->Current()->IsUnlocked());
  }
  Launch again(dir.File());
  EXPECT_EQ(again.Shown(), TRIKE) << "the last one viewed comes back";
  EXPECT_FALSE(again.Menu()->Current()->IsUnlocked()) << "the progression locked it again at start-up";
  EXPECT_TRUE(again.PlayShown()) << "the stored list keeps it playable";
  EXPECT_FALSE(again.UnlockShown());
}

TEST(MenuCharacterSelection, AStoredPositionBeyondTheCatalogStartsAtTheFirstEntry) {
  for (int stored : {11, -3}) {  // the catalog has 11 entries
    SCOPED_TRACE(stored);
    PrefsDir dir;
    Launch l(dir.File(), [stored](engine::Preferences& p) { p.SetInt(DataManager::NUMCHARACTER + "1", stored); });
    EXPECT_EQ(l.Menu()->Index(), 0);
    EXPECT_EQ(l.Shown(), REX);
  }
}

TEST(MenuCharacterSelection, WithNothingToShowBrowsingStopsAfterOneTurnOnTheSameEntry) {
  PrefsDir dir;
  Launch l(dir.File());
  MenuCharacterSelection* m = l.Menu();
  // No entry displayable and none numbered 1: every template is a number-2 one.
  engine::TemplatePtr trike = l.world.GetSystem<engine::Resources>().LoadTemplate("Leaders/Trike");
  ASSERT_TRUE(trike);
  for (DinoData* d : DinoDatas::Instance()->GetAllDinoDatas()) {
    d->IsUnlocked(false);
    d->IsUnlockableOnMenu(false);
    d->_prefab.tpl = trike;
  }
  m->ChangeCharacter(true);
  EXPECT_EQ(m->Index(), 0);
  m->ChangeCharacter(false);
  EXPECT_EQ(m->Index(), 0);
  EXPECT_EQ(l.Shown(), REX);
}

TEST(MenuCharacterSelection, AWaterDinosaurShownOnTheHomeScreenSwitchesToTheWaterMap) {
  PrefsDir dir;
  Launch l(dir.File(), [](engine::Preferences& p) { p.SetInt(DataManager::NUMCHARACTER + "1", 2); });
  EXPECT_EQ(l.Shown(), NESSIE);
  EXPECT_EQ(Game::Instance()->biome, 1);
  // Outside the A/B sample browsing does not switch; the next home screen does.
  l.Menu()->btLeft->Click();
  l.Seconds(0.6f);
  EXPECT_EQ(Game::Instance()->biome, 1);
  Game::Instance()->state(States::Playing);
  Game::Instance()->state(States::Home);
  EXPECT_EQ(l.Shown(), TRIKE);
  EXPECT_EQ(Game::Instance()->biome, 0);
}
