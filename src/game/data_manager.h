#pragma once
// DataManager: the player's progress across launches (level, unlock offsets, unlocked
// dinosaurs, selected character, player name), over the prefixed key-value store.
#include <set>
#include <string>
#include <vector>

#include "foundation/a_data_manager.h"

class DataManager : public ADataManager {
 public:
  static inline const std::string PSEUDO = "PSEUDO";
  static inline const std::string LEVEL = "LEVEL";
  static inline const std::string NUMCHARACTER = "NUMCHARACTER";
  static inline const std::string UNLOCKLEVEL = "UNLOCKLEVEL";
  static inline const std::string UNLOCKWATERLEVEL = "UNLOCKWATERLEVEL";
  static inline const std::string UNLOCKEDLIST = "UNLOCKEDLIST";
  static constexpr int DEFAULT_LEVEL = 1;
  static constexpr int DEFAULT_UNLOCKLEVEL = 0;
  // Stored counts come from a file anyone can edit: a level is read as
  // 1..MAX_LEVEL and an unlock offset as 0..MAX_LEVEL (clamped, with one
  // warning per key), so no sum or product of them overflows.
  static constexpr int MAX_LEVEL = 1000000;

  DataManager();

  int GetLevel() const;
  int NextLevel();
  int PrevLevel();
  int GetLevelUnlock() const;
  void SetLevelUnlock(int value);
  void AddLvlUnlock(int value);
  int GetWaterLevel() const;
  int NextWaterLevel();
  int PrevWaterLevel();
  int GetLevelWaterUnlock() const;
  void SetLevelWaterUnlock(int value);
  void AddLvlWaterUnlock(int value);
  std::vector<int> GetUnlocks() const;
  void AddUnlock(int key);
  int GetNumCharacter() const;
  void SetNumCharacter(int num);
  void UnlockNumCharacter(int num);
  bool IsUnlockNumCharacter(int num);
  std::string GetPseudo() const;
  void SetPseudo(const std::string& pseudo);

 protected:
  void Awake() override;

 private:
  int ReadCount(const std::string& key, int defaultValue, int min) const;
  mutable std::set<std::string> _warned;  // keys whose stored value was out of range
};
