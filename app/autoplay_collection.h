#pragma once
// The autoplayer's play of the collection: on the home screen it browses the
// dinosaurs now and then and plays an unlocked one (a dinosaur unlocked since the
// last visit first, water ones included); on the unlock page it claims a reached
// step. It decides from the game's public state (the selection's shown entry,
// the progress store's unlocked list) and acts only through button taps, which
// the Autoplayer makes.
#include <cstdint>
#include <set>
#include <vector>

namespace engine {
class Button;
}
class Game;
class MenuCharacterSelection;

class CollectionPlayer {
 public:
  // Levels between two browses when nothing new was unlocked.
  static constexpr int BROWSE_EVERY = 3;
  // Arrow presses allowed on one visit of the home screen (more than a full turn).
  static constexpr int MAX_PRESSES = 40;

  // A new visit of the home screen: picks the dinosaur to play.
  void OnHome(Game& game);
  // The button to tap on the home screen now: an arrow until the chosen
  // dinosaur is shown, then play. Null when there is nothing to tap.
  engine::Button* HomeButton(Game& game);
  // On the win screen: the unlock page's claim button when it offers one, else null.
  engine::Button* WinButton(Game& game) const;

  // The catalog key of the dinosaur shown (the one that plays), or -1.
  static int CharacterKey(Game& game);
  // The stored unlocked dinosaurs, sorted.
  static std::vector<int> UnlockedKeys();

 private:
  static MenuCharacterSelection* Selection(Game& game);
  static bool Playable(int key);

  std::set<int> _known;  // unlocked keys seen on earlier visits
  bool _first = true;
  int _visits = 0;
  int _target = -1;
  int _presses = 0;
};
