#pragma once
// LockedDino: locks one dinosaur of the catalog, found by key in the catalog
// variant in use. With no entry of that key every operation does nothing.
#include "progression/locked_feature.h"

class DinoData;

class LockedDino : public LockedWithKey {
 public:
  using LockedWithKey::LockedWithKey;

  void Lock() override;
  // Unlocks the entry and adds its key to the stored unlocked list.
  void Unlock() override;
  void Display() override;
  void Hide() override;
  std::string GetSprite() const override;
  // The entry exists and is unlocked.
  bool IsUnlocked() const;

 private:
  DinoData* Entry() const;
};
