#pragma once
// FeaturesUnlock: threshold-driven unlocking of features (dinosaurs) step by
// step. A step table lists, per threshold, what unlocks once the player's unlock
// threshold T reaches it; P is the last step reached (at least the first-step
// threshold), N the next one (-1 when none is left). After every win T grows by
// one, the reached steps unlock and the unlock menu is told the progress
// (T - P) / (N - P) towards N.
//
// Two tables, one per variant of the "force-water-city-dinos" A/B sample (0
// outside it, 1 inside); the one in use is chosen at creation and kept for the
// run. The dinosaurs a table names are looked up in the catalog variant of the
// same index. With no table at that index the progression is off: it says so
// once, the unlock menu is deactivated (it passes straight on) and wins change
// nothing.
//
// Persistent state lives in the progress store: the threshold offset (raised by
// UnlockNow and by steps found already unlocked) and the unlocked-dinosaur list.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/qv_behaviour.h"
#include "game/states.h"
#include "progression/unlock_data.h"

class MenuUnlock;

class FeaturesUnlock : public QVBehaviour {
 public:
  // editor data
  bool _unlockAll = false;          // every step counts as reached
  bool _unlockAllPrevious = true;   // start-up unlocks every step up to T (else only step 0, the rest displayed)
  bool _autoUnlock = true;          // a win unlocks the reached steps (else displays them; the claim unlocks)
  std::vector<AllDatasUnlockables> featuresUnlockables;
  engine::Ref<MenuUnlock> _menuUnlock;

  MenuUnlock* GetMenuUnlock() const { return _menuUnlock.Get(); }

  // Skips to the next step at once (after a rewarded advert). Needs N != -1.
  virtual void UnlockNow();
  // Unlocks the step whose threshold is exactly T (the claim button).
  void UnlockCurrent();
  // Unlocks every step up to T.
  void UnlockPreviousFeatures();
  // What a win does: Increase, then the menu's gauge update.
  void NextStep();
  void Increase();
  // (T - P) / (N - P); 1 when no step is left.
  float GetPercent() const;

  virtual int GetFirstStepThreshold() const = 0;
  virtual int GetUnlockThreshold() const = 0;
  virtual void IncreaseThreshold() = 0;

  int PreviousStepThreshold() const { return _previousStepThreshold; }
  int NextStepThreshold() const { return _nextStepThreshold; }
  int ABNumber() const { return _abNumber; }
  // The table in use, or null when there is none at the variant's index.
  const AllDatasUnlockables* Table() const;

 protected:
  void Awake() override;
  void Start() override;

  int32_t _curThresholds = 0;

 private:
  void OnStateChange(States state);
  void SetNextStep();
  int PreviousUnlockedThreshold() const;
  int NextUnlockedThreshold() const;
  bool IsNextAlreadyUnlocked() const;
  void UnlockPreviousFrom(int threshold);
  void DisplayPreviousOnMenu();
  void UnlockFeature(int key, bool value);
  void DisplayFeature(int key, bool value);
  void LockAll(bool b);
  std::string GetSprite(int threshold);
  const std::vector<std::shared_ptr<LockedFeature>>* StepFeatures(int key) const;

  std::vector<std::map<int32_t, std::vector<std::shared_ptr<LockedFeature>>>> _features;
  int32_t _previousStepThreshold = 0;
  int32_t _nextStepThreshold = 0;
  int32_t _abNumber = 0;
  std::set<int32_t> _noIconLogged;
};
