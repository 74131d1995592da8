#pragma once
// MenuUnlock: the unlock page among the win pages. It shows the next unlock
// step's icon with a gauge that fills up to the progress the unlock progression
// reports, and offers what goes with that progress: a rewarded advert to unlock
// the step at once (bUnlockNow), claiming a reached step (bFree), or the win
// screen's own next button.
//
// States: showing progress (bUnlockNow, then bNext once the gauge has moved),
// claimable (bFree once the gauge has moved), deactivated (no step left: only
// bNext, and the page passes straight on when shown). A gauge update that
// arrives while the page is hidden waits and is replayed when it is shown.
//
// MenuUnlockSingle shows one Unlockable; MenuUnlockScroll lays out a row of them,
// one per step (and passes straight on whenever it is shown).
#include <string>
#include <vector>

#include "engine/data/field_traits.h"
#include "ui/menus.h"
#include "progression/unlock_data.h"

class Unlockable;

class MenuUnlock : public AMenu {
 public:
  static constexpr float TIME_TO_UPDATE = 0.5f;  // gauge animation [Units: s of game time]
  static constexpr float UPDATE_DELAY = 0.5f;    // before the gauge starts moving [Units: s]

  // editor data
  engine::Ref<engine::Button> bFree;
  engine::Ref<engine::Button> bBuy;       // as bFree; never shown by the menu
  engine::Ref<engine::Button> bLater;     // next without claiming; never shown by the menu
  engine::Ref<engine::Button> bUnlockNow;

  // A new next step: its icon and the progress towards it, shown at once.
  virtual void SetUI(const std::string& sprite, float percent, bool doubleLock);
  // The progress after a win or an instant unlock, animated.
  virtual void UpdateUI(float percent, bool alreadyClaim);
  // No step left: the page passes straight on from now on.
  void DeactiveUnlock();

  bool IsDeactivated() const { return _isDeactivate; }
  bool HasStoredUpdate() const { return _isStored; }
  engine::Image* CurFill() const { return _curFill.Get(); }

 protected:
  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;

  engine::Ref<engine::Image> _curFill;
  bool _isAb = true;

 private:
  void DeactivateButtons();
  void SetActiveButtons(bool claim, bool alreadyClaim);

  bool _doubleLock = false;
  float _storedPercent = 0;
  bool _storedClaimed = false;
  bool _isStored = false;
  bool _isDeactivate = false;
  int32_t _curPrice = 500;
};

class MenuUnlockSingle : public MenuUnlock {
 public:
  engine::Ref<Unlockable> _unlockable;  // editor data

  void SetUI(const std::string& sprite, float percent, bool doubleLock) override;
};

class MenuUnlockScroll : public MenuUnlock {
 public:
  // editor data
  engine::TemplateRef<Unlockable> _unlockablePrefab;
  engine::Ref<engine::SceneObject> _content;  // the row, with a HorizontalLayout

  // One widget per step: full for steps before `curIndex`, empty after it,
  // `curPercent` for it.
  void SetAllUI(const std::vector<UnlockData>& datas, int curIndex, float curPercent);
  void SetUI(const std::string& sprite, float percent, bool doubleLock) override;
  void UpdateUI(float percent, bool alreadyClaim) override;
  // Scrolls the row so `target` sits _padding units from its left edge.
  void FocusOnElement(Unlockable& target);

  const std::vector<engine::Ref<Unlockable>>& Unlockables() const { return _unlockables; }
  Unlockable* Current() const { return _curUnlockable.Get(); }

 protected:
  void Awake() override;

 private:
  std::vector<engine::Ref<Unlockable>> _unlockables;
  engine::Ref<Unlockable> _curUnlockable;
  int32_t _padding = 200;
};
