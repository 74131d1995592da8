/*
 * Switches two bonus effects on and off, each tolerating an absent player, game or menu by doing
 * nothing.
 */
#include "powers/bonus.h"

#include "engine/core/log.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"
#include "game/game.h"
#include "game/player.h"
#include "ui/menus.h"

void GiantBonus::Activate() {
  if (Player* p = player()) p->IsGiant(true);
}

void GiantBonus::Deactivate() {
  if (Player* p = player()) p->IsGiant(false);
}

namespace {
// A missing button is reported only when it should be shown: every level start first deactivates
// all bonuses, and those calls would warn for nothing.
void ShowInvincibleButton(bool shown) {
  Game* g = QVBehaviour::game();
  MenuGame* menu = g ? g->menuGame.Get() : nullptr;
  engine::Button* button = menu ? menu->bInvincible.Get() : nullptr;
  if (!button) {
    if (shown) engine::log::Warning("InvincibleBonus: the in-game menu has no invincibility button");
    return;
  }
  button->Owner().SetActive(shown);
}
}  // namespace

void InvincibleBonus::Activate() { ShowInvincibleButton(true); }

void InvincibleBonus::Deactivate() { ShowInvincibleButton(false); }
