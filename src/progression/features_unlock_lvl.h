#pragma once
#include "progression/features_unlock.h"

// The progression of won levels: T is the stored level plus the stored offset.
class FeaturesUnlockLvl : public FeaturesUnlock {
 public:
  int GetFirstStepThreshold() const override { return 1; }
  int GetUnlockThreshold() const override;
  void IncreaseThreshold() override { _curThresholds += 1; }
  void UnlockNow() override;

 protected:
  void Start() override;
};
