#pragma once
// Bonus: an advantage granted before a level for a rewarded advert; it applies for
// `persistence` more level ends (-1: for good). One template object per kind; the
// bonus module keeps live copies and switches them on and off with the game state.
#include <string>

#include "foundation/qv_behaviour.h"

class Bonus : public QVBehaviour {
 public:
  std::string key;     // identifier, button label and preference suffix
  std::string sprite;  // icon: the resource path of a sprite shape
  // Remaining charges: 0 inactive, n > 0 active for n more level ends, -1 for good.
  int32_t persistence = 0;

  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
};

// The player's leader starts the level grown.
class GiantBonus : public Bonus {
 public:
  void Activate() override;
  void Deactivate() override;
};

// The in-game screen shows the invincibility button.
class InvincibleBonus : public Bonus {
 public:
  void Activate() override;
  void Deactivate() override;
};
