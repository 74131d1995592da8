/*
 * Advances the unlock progression, in which steps open as the player's count reaches their
 * thresholds. Awake picks the table for the A/B variant, indexes its features by threshold and
 * locks them; Start then restores what the count has earned and sets the current step. Each Win
 * runs NextStep, which leaves a completed step, raises the count and refreshes the menu. The
 * previous and next thresholds bound the progress shown, and a next threshold of -1 means no step
 * remains.
 */
#include "progression/features_unlock.h"

#include <algorithm>

#include "engine/core/log.h"
#include "game/data_manager.h"
#include "game/game.h"
#include "progression/locked_dino.h"
#include "progression/menu_unlock.h"

// Null when the variant has no table; unlike DinoDatas, there is no fallback to the first. The
// loops over steps then simply do nothing.
const AllDatasUnlockables* FeaturesUnlock::Table() const {
  if (_abNumber < 0 || static_cast<size_t>(_abNumber) >= featuresUnlockables.size()) return nullptr;
  return &featuresUnlockables[static_cast<size_t>(_abNumber)];
}

// ---- creation and start-up ----

void FeaturesUnlock::Awake() {
  QVBehaviour::Awake();
  Game* g = game();
  if (g) {
    g->onStateChange.Subscribe(this, [this](States s) { OnStateChange(s); });
  } else {
    engine::log::Error(Owner().Name() + ": FeaturesUnlock found no Game; wins will not advance the unlocks");
  }
  // Must be set before LockAll and UnlockFeature below, since both find their steps through it.
  _abNumber = g && g->ABForceWaterCityDinos() ? 1 : 0;
  _features.clear();
  for (const AllDatasUnlockables& table : featuresUnlockables) {
    auto& steps = _features.emplace_back();
    for (const UnlockData& step : table.lockedFeatures) steps.emplace(step.threshold, step.features);
  }
  // Locking comes first so that the features of step 0 end up unlocked.
  LockAll(true);
  UnlockFeature(0, true);
}

void FeaturesUnlock::Start() {
  if (!Table()) {
    engine::log::Warning(Owner().Name() + ": no unlock table for variant " + std::to_string(_abNumber) +
                         "; the game runs without unlock progression");
    _previousStepThreshold = GetFirstStepThreshold();
    // With -1 here, Increase and NextStep return early on later wins.
    _nextStepThreshold = -1;
    if (MenuUnlock* m = GetMenuUnlock()) m->DeactiveUnlock();
    return;
  }
  // Either the earned steps are unlocked outright, or only step 0 is and the earned ones are
  // merely displayed.
  if (_unlockAllPrevious) {
    UnlockPreviousFrom(GetUnlockThreshold());
  } else {
    UnlockFeature(0, true);
    DisplayPreviousOnMenu();
  }
  SetNextStep();
}

void FeaturesUnlock::OnStateChange(States state) {
  if (state == States::Win) NextStep();
}

// ---- steps ----

int FeaturesUnlock::PreviousUnlockedThreshold() const {
  // Finds the highest threshold at or below the count, while NextUnlockedThreshold finds the
  // lowest above it. With steps 0, 3 and 8, a count of 5 gives 3 and 8; a count of exactly 3 gives
  // the same pair.
  int p = GetFirstStepThreshold();
  const int t = GetUnlockThreshold();
  if (const AllDatasUnlockables* table = Table())
    for (const UnlockData& step : table->lockedFeatures)
      if (step.threshold <= t && step.threshold > p) p = step.threshold;
  return p;
}

int FeaturesUnlock::NextUnlockedThreshold() const {
  // -1 stands for none found, so the loop tests for it explicitly; no positive threshold would
  // compare as lower.
  int n = -1;
  const int t = GetUnlockThreshold();
  if (const AllDatasUnlockables* table = Table())
    for (const UnlockData& step : table->lockedFeatures)
      if (step.threshold > t && (n == -1 || step.threshold < n)) n = step.threshold;
  return n;
}

bool FeaturesUnlock::IsNextAlreadyUnlocked() const {
  const auto* features = StepFeatures(_nextStepThreshold);
  if (!features) return false;
  // A null feature or one that is not a LockedDino fails the cast and keeps the step. An empty
  // feature list counts as unlocked, so such a step is skipped.
  return std::all_of(features->begin(), features->end(), [](const std::shared_ptr<LockedFeature>& f) {
    const auto* dino = dynamic_cast<const LockedDino*>(f.get());
    return dino && dino->IsUnlocked();
  });
}

void FeaturesUnlock::SetNextStep() {
  for (;;) {
    _previousStepThreshold = PreviousUnlockedThreshold();
    _nextStepThreshold = NextUnlockedThreshold();
    MenuUnlock* menu = GetMenuUnlock();
    if (_nextStepThreshold == -1) {
      if (menu) menu->DeactiveUnlock();
      return;
    }
    if (!IsNextAlreadyUnlocked()) break;
    // Skip a step unlocked by other means; the progress made inside the current
    // step carries over into the next.
    DataManager* dm = dataManager();
    if (!dm) {
      engine::log::Error(Owner().Name() + ": no DataManager to skip an unlocked step with");
      break;
    }
    // Shifts the count by the width of the skipped step: with previous 3, next 8 and count 4 it
    // becomes 4 + 8 - 3 = 9, still one past a threshold. The loop then works out both thresholds
    // again.
    dm->SetLevelUnlock(dm->GetLevelUnlock() + _nextStepThreshold - _previousStepThreshold);
  }
  const std::string icon = GetSprite(_nextStepThreshold);
  // With no icon SetUI is not called, and the set of logged thresholds limits the warning to once
  // per step.
  if (!icon.empty()) {
    if (MenuUnlock* menu = GetMenuUnlock()) menu->SetUI(icon, GetPercent(), false);
  } else if (_noIconLogged.insert(_nextStepThreshold).second) {
    engine::log::Warning(Owner().Name() + ": unlock step " + std::to_string(_nextStepThreshold) +
                         " has neither an icon nor a feature with one; the unlock menu shows no icon");
  }
}

void FeaturesUnlock::Increase() {
  if (_nextStepThreshold == -1) return;
  // A step reached on the previous win is left now: the menu moves on to the next.
  if (GetUnlockThreshold() >= _nextStepThreshold) SetNextStep();
  // Raised after the step check, so the win that completes a step still shows it full: from 0 to
  // 3, a count of 3 gives 3 / 3 = 1.
  IncreaseThreshold();
  if (_autoUnlock) {
    UnlockPreviousFrom(GetUnlockThreshold());
  } else {
    DisplayPreviousOnMenu();
  }
}

void FeaturesUnlock::NextStep() {
  Increase();
  // Checked again because Increase may have passed the last step, in which case SetNextStep has
  // already deactivated the menu.
  if (_nextStepThreshold == -1) return;
  if (MenuUnlock* menu = GetMenuUnlock()) menu->UpdateUI(GetPercent(), false);
}

void FeaturesUnlock::UnlockNow() {
  // Looks for a step at exactly the current count: with steps 3 and 8, a count of 4 unlocks
  // nothing. UnlockPreviousFeatures covers the lower steps too.
  UnlockFeature(GetUnlockThreshold(), true);
  if (MenuUnlock* menu = GetMenuUnlock()) menu->UpdateUI(GetPercent(), true);
}

void FeaturesUnlock::UnlockCurrent() { UnlockFeature(GetUnlockThreshold(), true); }

void FeaturesUnlock::UnlockPreviousFeatures() { UnlockPreviousFrom(GetUnlockThreshold()); }

float FeaturesUnlock::GetPercent() const {
  // No step remains, so progress is full and the sentinel stays out of the division. Otherwise,
  // count 5 between 3 and 8 gives 2 / 5 = 0.4.
  if (_nextStepThreshold == -1) return 1.0f;
  const int t = GetUnlockThreshold();
  return static_cast<float>(t - _previousStepThreshold) /
         static_cast<float>(_nextStepThreshold - _previousStepThreshold);
}

// ---- features of a step ----

const std::vector<std::shared_ptr<LockedFeature>>* FeaturesUnlock::StepFeatures(int key) const {
  // Awake adds one entry per configured table, so this index matches the one used by Table. Before
  // Awake the list has no entries to find.
  if (_abNumber < 0 || static_cast<size_t>(_abNumber) >= _features.size()) return nullptr;
  const auto& steps = _features[static_cast<size_t>(_abNumber)];
  auto it = steps.find(key);
  return it == steps.end() ? nullptr : &it->second;
}

void FeaturesUnlock::UnlockFeature(int key, bool value) {
  if (const auto* features = StepFeatures(key))
    for (const auto& f : *features) {
      if (!f) continue;
      if (value) {
        f->Unlock();
      } else {
        f->Lock();
      }
    }
}

void FeaturesUnlock::DisplayFeature(int key, bool value) {
  if (const auto* features = StepFeatures(key))
    for (const auto& f : *features) {
      if (!f) continue;
      if (value) {
        f->Display();
      } else {
        f->Hide();
      }
    }
}

void FeaturesUnlock::LockAll(bool b) {
  // The flag is inverted on the way: true locks each step and false unlocks it.
  if (const AllDatasUnlockables* table = Table())
    for (const UnlockData& step : table->lockedFeatures) UnlockFeature(step.threshold, !b);
}

// The threshold is inclusive, and _unlockAll ignores it altogether.
void FeaturesUnlock::UnlockPreviousFrom(int threshold) {
  if (const AllDatasUnlockables* table = Table())
    for (const UnlockData& step : table->lockedFeatures)
      if (_unlockAll || step.threshold <= threshold) UnlockFeature(step.threshold, true);
}

void FeaturesUnlock::DisplayPreviousOnMenu() {
  const int t = GetUnlockThreshold();
  if (const AllDatasUnlockables* table = Table())
    for (const UnlockData& step : table->lockedFeatures)
      if (_unlockAll || step.threshold <= t) DisplayFeature(step.threshold, true);
}

// Gives the first step with this threshold its say; an empty result, also returned when no step
// matches, is what SetNextStep takes as having no icon.
std::string FeaturesUnlock::GetSprite(int threshold) {
  if (const AllDatasUnlockables* table = Table())
    for (const UnlockData& step : table->lockedFeatures)
      if (step.threshold == threshold) return step.GetSprite();
  return {};
}
