/*
 * Reads and writes the player's progress as typed values over the key-value store. Levels and
 * unlock offsets pass through ReadCount, which corrects a bad value in its result but leaves the
 * stored one alone. The Next, Prev and Add methods start from that corrected value, so their write
 * replaces the bad entry. Awake publishes the instance through dataManager(), which Game and Map
 * use to find the level.
 */
#include "game/data_manager.h"

#include <algorithm>
#include <limits>

#include "engine/core/log.h"

namespace {
const std::string WATER = "Water";
}

DataManager::DataManager() : ADataManager("", 1) {}

void DataManager::Awake() {
  ADataManager::Awake();
  dataManager(this);
}

int DataManager::ReadCount(const std::string& key, int defaultValue, int min) const {
  constexpr int ABSENT = std::numeric_limits<int>::min();
  // Getting ABSENT back means no usable number. HasKey then separates a missing key, which quietly
  // takes the default, from a bad entry, which also takes it but is warned about.
  const int stored = GetInt(key, ABSENT);
  int value = stored;
  std::string why;
  if (stored == ABSENT) {
    if (!HasKey(key)) return defaultValue;
    value = defaultValue;
    why = "is not a number in range";
  } else if (stored < min || stored > MAX_LEVEL) {
    // With min 1, a stored 0 reads as 1 and 2000000 reads as 1000000.
    value = std::clamp(stored, min, MAX_LEVEL);
    why = std::to_string(stored) + " is outside " + std::to_string(min) + ".." + std::to_string(MAX_LEVEL);
  }
  if (!why.empty() && _warned.insert(key).second)
    engine::log::Warning("DataManager: stored '" + GetKey(key) + "' " + why + "; using " + std::to_string(value));
  return value;
}

int DataManager::GetLevel() const { return ReadCount(LEVEL, DEFAULT_LEVEL, 1); }

int DataManager::NextLevel() {
  const int l = std::min(GetLevel() + 1, MAX_LEVEL);
  SetInt(LEVEL, l);
  return l;
}

int DataManager::PrevLevel() {
  const int a = std::max(GetLevel() - 1, DEFAULT_LEVEL);
  SetInt(LEVEL, a);
  return a;
}

int DataManager::GetLevelUnlock() const { return ReadCount(UNLOCKLEVEL, DEFAULT_UNLOCKLEVEL, 0); }
void DataManager::SetLevelUnlock(int value) { SetInt(UNLOCKLEVEL, value); }
// A negative value lowers the offset but stops at 0: 3 with -5 added gives 0.
void DataManager::AddLvlUnlock(int value) { SetInt(UNLOCKLEVEL, std::clamp(value + GetLevelUnlock(), 0, MAX_LEVEL)); }

// Stored under LEVELWATER, so it moves independently of the value under LEVEL.
int DataManager::GetWaterLevel() const { return ReadCount(LEVEL + WATER, DEFAULT_LEVEL, 1); }

int DataManager::NextWaterLevel() {
  const int l = std::min(GetWaterLevel() + 1, MAX_LEVEL);
  SetInt(LEVEL + WATER, l);
  return l;
}

int DataManager::PrevWaterLevel() {
  const int a = std::max(GetWaterLevel() - 1, DEFAULT_LEVEL);
  SetInt(LEVEL + WATER, a);
  return a;
}

int DataManager::GetLevelWaterUnlock() const { return ReadCount(UNLOCKWATERLEVEL, DEFAULT_UNLOCKLEVEL, 0); }
void DataManager::SetLevelWaterUnlock(int value) { SetInt(UNLOCKWATERLEVEL, value); }
void DataManager::AddLvlWaterUnlock(int value) {
  SetInt(UNLOCKWATERLEVEL, std::clamp(value + GetLevelWaterUnlock(), 0, MAX_LEVEL));
}

std::vector<int> DataManager::GetUnlocks() const { return GetArray<int>(UNLOCKEDLIST, "[]"); }

void DataManager::AddUnlock(int key) {
  std::vector<int> list = GetUnlocks();
  // A key already present is not added twice, though the list is saved either way.
  if (std::find(list.begin(), list.end(), key) == list.end()) list.push_back(key);
  SetArray<int>(UNLOCKEDLIST, list);
}

int DataManager::GetNumCharacter() const { return GetInt(NUMCHARACTER, 0); }
void DataManager::SetNumCharacter(int num) { SetInt(NUMCHARACTER, num); }
// Each character's flag has its own key, such as NUMCHARACTER2; the bare NUMCHARACTER holds the
// selected number.
void DataManager::UnlockNumCharacter(int num) { SetBool(NUMCHARACTER + std::to_string(num), true); }

// Not const, since every query first writes the flag of character 1.
bool DataManager::IsUnlockNumCharacter(int num) {
  // Character 1 is always available.
  UnlockNumCharacter(1);
  return GetBool(NUMCHARACTER + std::to_string(num), false);
}

std::string DataManager::GetPseudo() const { return GetString(PSEUDO, "Player"); }
void DataManager::SetPseudo(const std::string& pseudo) { SetString(PSEUDO, pseudo); }
