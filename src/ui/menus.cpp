/*
 * Connects the menu buttons to the game state and swaps pages inside the win menu. Display and
 * Hide only switch a menu's object on or off; the side effects live in OnEnable and OnDisable,
 * which turn leader collisions off and on, freeze and restore time, and restart the win pages. A
 * click that changes the state runs through ShowInterstitial, and the change happens in its
 * callback, possibly after the menu has gone. The game, player and services are looked up at the
 * moment of use and skipped when absent.
 */
#include "ui/menus.h"

#include <string>

#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "game/game.h"
#include "game/layers.h"
#include "game/player.h"
#include "game/services_calls.h"
#include "herd/dino_leader.h"
#include "powers/power_datas.h"
#include "powers/power_user.h"
#include "services/analytics_manager.h"
#include "services/no_internet_manager.h"
#include "services/qv_manager.h"
#include "services/setting_manager.h"

namespace {

// Leaders collide with one another only outside the home screen.
constexpr int kLeaderLayer = Layers::LEADERS;

// Looks the game up at call time, so ad callbacks need to hold no pointer to it; without a game
// the request is dropped.
void SetGameState(States s) {
  if (Game* g = QVBehaviour::game()) g->state(s);
}

// Subscribes `action` to the button's click; a missing button is a set-up error of
// the scene, reported once with the menu and the field it lacks.
template <class F>
void OnClick(QVBehaviour& menu, const engine::Ref<engine::Button>& button, const char* field, F action) {
  if (engine::Button* b = button.Get()) {
    b->onClick.Subscribe(&menu, std::move(action));
  } else {
    engine::log::Error(menu.Owner().Name() + ": " + field + " is not set");
  }
}

}  // namespace

// ---- AMenu ----

void AMenu::Display() { Owner().SetActive(true); }

void AMenu::Hide() { Owner().SetActive(false); }

// ---- MenuHome ----

void MenuHome::Start() {
  // The ad callback may run after this menu is destroyed. The Ref then tests false and the click
  // does nothing, where a captured `this` would dangle.
  engine::Ref<MenuHome> self(this);
  OnClick(*this, bPlay, "bPlay", [self] {
    game_services::ShowInterstitial([self] {
      if (!self) return;
      game_services::PlayEffect("BPlay");
      SetGameState(States::Playing);
    });
  });
  OnClick(*this, bSetting, "bSetting", [] {
    if (QVManager* qv = qvManager())
      if (SettingManager* s = qv->settingManager()) s->Show();
  });
}

void MenuHome::LateUpdate() {
  // Runs every frame the home menu is active, but not while an ad covers the screen.
  if (game_services::IsInterstitialOrRewardedVisible()) return;
  if (QVManager* qv = qvManager())
    if (NoInternetManager* n = qv->noInternetManager()) n->CheckInternet();
}

void MenuHome::OnEnable() {
  // Passing the same layer twice switches off collisions between leaders themselves; other layer
  // pairs keep their settings. OnDisable must undo this, because the setting belongs to the
  // physics world and outlasts the menu.
  GetWorld().GetSystem<engine::PhysicsWorld>().IgnoreLayerCollision(kLeaderLayer, kLeaderLayer, true);
}

void MenuHome::OnDisable() {
  // Find, not Get: at shutdown no physics is created just to be told this.
  if (auto* physics = GetWorld().FindSystem<engine::PhysicsWorld>())
    physics->IgnoreLayerCollision(kLeaderLayer, kLeaderLayer, false);
}

void MenuHome::UpdateBiome(int biome) {
  if (QVManager* qv = qvManager())
    if (AnalyticsManager* a = qv->analyticsManager()) a->AddCustomEvent(15, 1);
  Game* g = game();
  if (!g) {
    engine::log::Error("MenuHome: no Game to switch the biome of");
    return;
  }
  // The biome is stored before Reset, so the reset already runs with the new value.
  g->biome = biome;
  g->Reset();
}

// Opening the custom menu closes the bonus menu first; closing it leaves the bonus menu as it is.
void MenuHome::DisplayCustom(bool value) {
  if (value)
    if (AMenu* bonus = bonusMenu.Get()) bonus->Owner().SetActive(false);
  if (AMenu* custom = customMenu.Get()) custom->Owner().SetActive(value);
}

// ---- MenuGame ----

void MenuGame::Start() {
  OnClick(*this, bBack, "bBack", [] { game_services::ShowInterstitial([] { SetGameState(States::Home); }); });
  OnClick(*this, bPower, "bPower", [] {
    // Player, character and power component are fetched on each click, so the button acts on
    // whoever is being played then. Any missing link makes the click do nothing.
    Player* p = player();
    Character* c = p ? p->GetCharacter() : nullptr;
    if (!c) return;
    if (PowerUser* user = c->Owner().GetComponent<PowerUser>()) user->UsePower();
  });
  // Invincibility is a method of the player, which scene data cannot bind to a click.
  if (engine::Button* b = bInvincible.Get())
    b->onClick.Subscribe(this, [] {
      if (Player* p = player()) p->SetInvincible();
    });
  // Sets the button once now, since the subscription below reports only later state changes.
  SetPower();
  Game* g = game();
  if (!g) {
    engine::log::Warning(Owner().Name() + ": no Game; the power button will not follow the levels");
    return;
  }
  g->onStateChange.Subscribe(this, [this](States s) {
    if (s == States::Playing) SetPower();
  });
}

// Stays at None if the player, character or leader is missing, which hides the button just as
// having no power does. The icon is changed only when the power has an entry in the table;
// otherwise the button shows with its previous sprite.
void MenuGame::SetPower() {
  engine::Button* button = bPower.Get();
  if (!button) return;
  Powers p = Powers::None;
  if (Player* pl = player())
    if (Character* c = pl->GetCharacter())
      if (DinoLeader* leader = c->Leader()) p = leader->Power();
  button->Owner().SetActive(p != Powers::None);
  if (p == Powers::None) return;
  engine::Image* icon = iPower.Get();
  if (!icon) return;
  const PowerDatas* table = PowerDatas::Instance();
  const PowerData* data = table ? table->GetData(p) : nullptr;
  if (!data) {
    engine::log::Error("MenuGame: no power data for power " + std::to_string(static_cast<int>(p)));
    return;
  }
  icon->sprite = data->Sprite();
}

// ---- MenuLose ----

void MenuLose::Start() {
  OnClick(*this, bRetry, "bRetry", [] { game_services::ShowInterstitial([] { SetGameState(States::Home); }); });
}

// ---- MenuWin ----

void MenuWin::Start() {
  if (engine::Button* b = bNext.Get()) {
    SetNextButton(b);
  } else {
    engine::log::Error(Owner().Name() + ": bNext is not set");
  }
}

// Virtual, and Start wires bNext through it, so a derived win menu can change what its button
// does.
void MenuWin::SetNextButton(engine::Button* b) {
  if (!b) return;
  b->onClick.Subscribe(this, [this] { Next(); });
}

// Each showing starts over: every page is switched off, then page 0 is displayed, whatever page
// the last showing ended on.
void MenuWin::OnEnable() {
  // Directly, not through Hide(): a page's own Hide may have side effects.
  for (auto& page : subMenus)
    if (AMenu* m = page.Get()) m->Owner().SetActive(false);
  _index = 0;
  if (subMenus.empty()) {
    engine::log::Error(Owner().Name() + ": the win menu has no page");
    return;
  }
  if (AMenu* first = subMenus[0].Get()) first->Display();
}

// Clears the click so that the next showing needs one of its own before it can lead home.
void MenuWin::OnDisable() { _hasClicked = false; }

void MenuWin::Next() {
  // Set before the ad call, so the flag already holds when NextNoAd runs, however soon the
  // callback comes.
  _hasClicked = true;
  engine::Ref<MenuWin> self(this);
  game_services::ShowInterstitial([self] {
    if (MenuWin* w = self.Get()) w->NextNoAd();
  });
}

// Hides the current page and shows the next. With three pages, clicks move _index 0 to 1 to 2, and
// the third click resets it to 0 and goes home.
void MenuWin::NextNoAd() {
  // The signed count matters for an empty list: count - 1 is then -1, so no page is opened and a
  // click goes straight home. An unsigned size would wrap to a huge number.
  const int count = static_cast<int>(subMenus.size());
  if (_index >= 0 && _index < count)
    if (AMenu* page = subMenus[static_cast<size_t>(_index)].Get()) page->Hide();
  if (_index < count - 1) {
    _index += 1;
    if (AMenu* page = subMenus[static_cast<size_t>(_index)].Get()) page->Display();
    return;
  }
  // The last page reached without a click (a page that skips itself) stays on it.
  if (_hasClicked) {
    _index = 0;
    SetGameState(States::Home);
  }
}

// ---- MenuHalfTime ----

void MenuHalfTime::Start() {
  engine::Ref<MenuHalfTime> self(this);
  OnClick(*this, bContinue, "bContinue", [self] {
    game_services::ShowInterstitial([self] {
      if (MenuHalfTime* m = self.Get()) m->Hide();
    });
  });
}

// Time stands still while this menu is active. Continue calls Hide, which deactivates the object
// and so reaches OnDisable, where the scale becomes 1 rather than whatever it was before.
void MenuHalfTime::OnEnable() { GetWorld().GetTime().SetTimeScale(0); }

void MenuHalfTime::OnDisable() { GetWorld().GetTime().SetTimeScale(1); }
