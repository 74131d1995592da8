/*
 * Decides which dinosaur the autoplayer plays next and which button leads there. OnHome fixes a
 * target key for one home visit, from the stored unlock list and the keys seen on earlier visits.
 * HomeButton then compares the shown entry with that target and gives the right arrow until they
 * match, then play. OnHome has to run first on a visit, since it also resets the press count that
 * HomeButton checks. WinButton uses none of this state.
 */
#include "autoplay_collection.h"

#include <algorithm>

#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"
#include "game/data_manager.h"
#include "game/game.h"
#include "progression/dino_datas.h"
#include "progression/features_unlock.h"
#include "progression/menu_character_selection.h"
#include "progression/menu_unlock.h"
#include "ui/menus.h"

MenuCharacterSelection* CollectionPlayer::Selection(Game& game) {
  MenuHome* home = game.menuHome.Get();
  return home ? dynamic_cast<MenuCharacterSelection*>(home->customMenu.Get()) : nullptr;
}

bool CollectionPlayer::Playable(int key) {
  DinoDatas* catalog = DinoDatas::Instance();
  const DinoData* d = catalog ? catalog->GetDinoData(key) : nullptr;
  if (!d) return false;
  // UnlockedKeys returns the list sorted, which binary_search below requires.
  const std::vector<int> stored = UnlockedKeys();
  return d->IsUnlocked() || std::binary_search(stored.begin(), stored.end(), key);
}

int CollectionPlayer::CharacterKey(Game& game) {
  MenuCharacterSelection* s = Selection(game);
  const DinoData* d = s ? s->Current() : nullptr;
  return d ? d->Key() : -1;
}

std::vector<int> CollectionPlayer::UnlockedKeys() {
  DataManager* dm = QVBehaviour::dataManager();
  std::vector<int> keys = dm ? dm->GetUnlocks() : std::vector<int>{};
  std::sort(keys.begin(), keys.end());
  return keys;
}

void CollectionPlayer::OnHome(Game& game) {
  ++_visits;
  _presses = 0;
  MenuCharacterSelection* s = Selection(game);
  const int shown = CharacterKey(game);
  _target = Playable(shown) ? shown : -1;
  // Leaving here keeps _first and _known unchanged, so new unlocks are judged on the next visit
  // that has a selection.
  if (!s) return;
  DataManager* dm = QVBehaviour::dataManager();
  const std::vector<int> order = dm ? dm->GetUnlocks() : std::vector<int>{};  // in unlock order
  // A dinosaur unlocked since the last visit is tried at once.
  if (!_first)
    for (int key : order)
      if (!_known.count(key) && Playable(key)) _target = key;
  const bool fresh = !_first && _target != shown && _target != -1;
  _first = false;
  _known.insert(order.begin(), order.end());
  if (fresh) return;
  // Now and then another one from the collection, in catalog order after the one shown.
  const std::vector<int32_t>& keys = s->CharacterKeys();
  if (_visits % BROWSE_EVERY == 0 || _target == -1) {
    auto at = std::find(keys.begin(), keys.end(), shown);
    const size_t start = at == keys.end() ? 0 : static_cast<size_t>(at - keys.begin());
    // Wraps round and ends on the start itself: with 5 keys and start 3 it tries 4, 0, 1, 2, 3.
    for (size_t i = 1; i <= keys.size(); ++i) {
      const int key = keys[(start + i) % keys.size()];
      if (Playable(key)) {
        _target = key;
        break;
      }
    }
  }
}

engine::Button* CollectionPlayer::HomeButton(Game& game) {
  MenuHome* home = game.menuHome.Get();
  if (!home) return nullptr;
  MenuCharacterSelection* s = Selection(game);
  engine::Button* play = home->bPlay.Get();
  const bool playShown = play && play->Owner().ActiveInHierarchy();
  // The press limit ends the search for a target that does not come up: after 40 arrows a visible
  // play button is given whatever is shown.
  if (!s || CharacterKey(game) == _target || _presses >= MAX_PRESSES) return playShown ? play : s ? s->btRight.Get() : nullptr;
  ++_presses;
  return s->btRight.Get();
}

engine::Button* CollectionPlayer::WinButton(Game& game) const {
  FeaturesUnlock* f = game.GetFeaturesUnlock();
  MenuUnlock* page = f ? f->GetMenuUnlock() : nullptr;
  engine::Button* claim = page ? page->bFree.Get() : nullptr;
  return claim && claim->Owner().ActiveInHierarchy() ? claim : nullptr;
}
