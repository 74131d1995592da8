#include "stage.h"

#include "engine/ui/button.h"
#include "game/game.h"
#include "game/player.h"
#include "herd/dino_leader.h"
#include "ui/menus.h"

namespace {
// Frames of play before a win or lose stage ends the level: 1.5 s of 1/60 s.
constexpr int kPlayBeforeEnd = 90;
}  // namespace

bool Stage::Known(const std::string& name) { return name == "rival-right" || name == "win" || name == "lose"; }

void Stage::AfterFrame() {
  Game* game = QVBehaviour::game();
  if (!game) return;
  if (game->state() == States::Home && !_pressed) {
    // Through the button, as a player would: the interstitial it offers comes first.
    if (MenuHome* home = game->menuHome.Get())
      if (engine::Button* play = home->bPlay.Get()) _pressed = play->Click();
    return;
  }
  if (game->state() != States::Playing) return;
  Player* player = QVBehaviour::player();
  Character* c = player ? player->GetCharacter() : nullptr;
  DinoLeader* mine = c ? c->Leader() : nullptr;
  if (!mine) return;
  if (_name == "win" || _name == "lose") {
    if (_ended || ++_playingFrames < kPlayBeforeEnd) return;
    _ended = true;
    if (_name == "lose") {
      mine->Lose();
      return;
    }
    for (DinoLeader* l : DinoLeader::All(*_world))
      if (l != mine && !l->IsDead()) l->Lose(mine);
    return;
  }
  for (DinoLeader* l : DinoLeader::All(*_world)) {
    if (l == mine || l->IsDead()) continue;
    if (!(l->Color() == STAGE_RIVAL_COLOR)) l->Color(STAGE_RIVAL_COLOR);
    l->GetTransform().SetPosition(mine->GetTransform().Position() + engine::Vec3(RIVAL_OFFSET, 0, 0));
    break;
  }
}
