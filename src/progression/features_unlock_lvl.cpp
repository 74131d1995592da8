/*
 * Counts progress in player levels: Start copies the level once, and each reading of the threshold
 * adds the stored offset.
 */
#include "progression/features_unlock_lvl.h"

#include "engine/core/log.h"
#include "game/data_manager.h"

void FeaturesUnlockLvl::Start() {
  if (DataManager* dm = dataManager()) {
    _curThresholds = dm->GetLevel();
  } else {
    engine::log::Error(Owner().Name() + ": no DataManager; the unlocks count from level 1");
    _curThresholds = DataManager::DEFAULT_LEVEL;
  }
  FeaturesUnlock::Start();
}

int FeaturesUnlockLvl::GetUnlockThreshold() const {
  const DataManager* dm = dataManager();
  return _curThresholds + (dm ? dm->GetLevelUnlock() : DataManager::DEFAULT_UNLOCKLEVEL);
}

void FeaturesUnlockLvl::UnlockNow() {
  if (NextStepThreshold() == -1) {
    engine::log::Warning(Owner().Name() + ": UnlockNow with no step left; nothing to unlock");
    return;
  }
  // Raising the offset by N - T brings T up to N before the base class unlocks: with N = 10 and T
  // = 7 it adds 3.
  if (DataManager* dm = dataManager()) dm->AddLvlUnlock(NextStepThreshold() - GetUnlockThreshold());
  FeaturesUnlock::UnlockNow();
}
