#include "game/data_manager.h"

#include <algorithm>

namespace {
const std::string WATER = "Water";
}

DataManager::DataManager() : ADataManager("", 1) {}

void DataManager::Awake() {
  ADataManager::Awake();
  dataManager(this);
}

int DataManager::GetLevel() const { return GetInt(LEVEL, DEFAULT_LEVEL); }

int DataManager::NextLevel() {
  const int l = GetLevel();
  SetInt(LEVEL, GetLevel() + 1);
  return l + 1;
}

int DataManager::PrevLevel() {
  const int a = std::max(GetLevel() - 1, DEFAULT_LEVEL);
  SetInt(LEVEL, a);
  return a;
}

int DataManager::GetLevelUnlock() const { return GetInt(UNLOCKLEVEL, DEFAULT_UNLOCKLEVEL); }
void DataManager::SetLevelUnlock(int value) { SetInt(UNLOCKLEVEL, value); }
void DataManager::AddLvlUnlock(int value) { SetInt(UNLOCKLEVEL, value + GetLevelUnlock()); }

int DataManager::GetWaterLevel() const { return GetInt(LEVEL + WATER, DEFAULT_LEVEL); }

int DataManager::NextWaterLevel() {
  const int l = GetWaterLevel();
  SetInt(LEVEL + WATER, GetWaterLevel() + 1);
  return l + 1;
}

int DataManager::PrevWaterLevel() {
  const int a = std::max(GetWaterLevel() - 1, DEFAULT_LEVEL);
  SetInt(LEVEL + WATER, a);
  return a;
}

int DataManager::GetLevelWaterUnlock() const { return GetInt(UNLOCKWATERLEVEL, DEFAULT_UNLOCKLEVEL); }
void DataManager::SetLevelWaterUnlock(int value) { SetInt(UNLOCKWATERLEVEL, value); }
void DataManager::AddLvlWaterUnlock(int value) { SetInt(UNLOCKWATERLEVEL, value + GetLevelWaterUnlock()); }

std::vector<int> DataManager::GetUnlocks() const { return GetArray<int>(UNLOCKEDLIST, "[]"); }

void DataManager::AddUnlock(int key) {
  std::vector<int> list = GetUnlocks();
  if (std::find(list.begin(), list.end(), key) == list.end()) list.push_back(key);
  SetArray<int>(UNLOCKEDLIST, list);
}

int DataManager::GetNumCharacter() const { return GetInt(NUMCHARACTER, 0); }
void DataManager::SetNumCharacter(int num) { SetInt(NUMCHARACTER, num); }
void DataManager::UnlockNumCharacter(int num) { SetBool(NUMCHARACTER + std::to_string(num), true); }

bool DataManager::IsUnlockNumCharacter(int num) {
  // Character 1 is always available.
  UnlockNumCharacter(1);
  return GetBool(NUMCHARACTER + std::to_string(num), false);
}

std::string DataManager::GetPseudo() const { return GetString(PSEUDO, "Player"); }
void DataManager::SetPseudo(const std::string& pseudo) { SetString(PSEUDO, pseudo); }
