/*
 * Turns each player setting and counter into a read or write of the base store, with the fallback
 * for an unwritten key given at the read. The counters share one path: read the count, add one,
 * store it, then match the new value against a milestone list. A match goes to attribution through
 * QVManager and its MmpManager, and to the analytics SDK through the world's OutsideServices. The
 * clock comes from OutsideServices too.
 */
#include "services/qv_data_manager.h"

#include "engine/core/log.h"
#include "engine/outside/analytics_sdk.h"
#include "engine/outside/clock.h"
#include "engine/outside/outside_services.h"
#include "services/mmp_manager.h"
#include "services/qv_manager.h"

void QVDataManager::Awake() {
  ADataManager::Awake();
  // The key check keeps the first start: a later run finds the key and leaves it, and
  // GetDiffTimestamp measures from that value.
  if (!HasKey(TIMESTAMP)) SetInt(TIMESTAMP, GetTimestamp());
}

std::string QVDataManager::GetAdvertisingId() const { return GetString(ADVERTISING_ID, ""); }
void QVDataManager::SetAdvertisingId(const std::string& id) { SetString(ADVERTISING_ID, id); }

// Only a stored 1 reads as on. A missing key falls back to 1, so the switches start on and the
// first toggle stores 0.
bool QVDataManager::GetVibration() const { return GetInt(VIBRATION, DEFAULT_VIBRATION) == 1; }
bool QVDataManager::GetSoundEffect() const { return GetInt(SOUNDEFFECT, DEFAULT_SOUNDEFFECT) == 1; }
bool QVDataManager::GetSoundMusic() const { return GetInt(SOUNDMUSIC, DEFAULT_SOUNDMUSIC) == 1; }
void QVDataManager::SetVibration(bool enable) { SetInt(VIBRATION, enable ? 1 : 0); }
void QVDataManager::SetSoundEffect(bool enable) { SetInt(SOUNDEFFECT, enable ? 1 : 0); }
void QVDataManager::SetSoundMusic(bool enable) { SetInt(SOUNDMUSIC, enable ? 1 : 0); }
void QVDataManager::ToggleVibration() { SetVibration(!GetVibration()); }
void QVDataManager::ToggleSoundEffect() { SetSoundEffect(!GetSoundEffect()); }
void QVDataManager::ToggleSoundMusic() { SetSoundMusic(!GetSoundMusic()); }

// The whole table sits under one key, so to change one bucket a caller reads the map, edits it and
// passes the full map back. The "{}" fallback gives an empty table.
std::map<std::string, double> QVDataManager::GetVelBrookRevenue() const {
  return GetObject<std::map<std::string, double>>(VELBROOK_REVENUE, "{}");
}
void QVDataManager::SetVelBrookRevenue(const std::map<std::string, double>& revenue) {
  SetObject(VELBROOK_REVENUE, revenue);
}

void QVDataManager::SetLanguage(const std::string& lang) { SetString(LANGUAGE, lang); }
std::string QVDataManager::GetLanguage() const { return GetString(LANGUAGE, DEFAULT_LANGUAGE); }
// Tells a stored choice from the "EN" that GetLanguage answers when nothing is stored.
bool QVDataManager::HasLanguage() const { return HasKey(LANGUAGE); }

void QVDataManager::SetGdprAds(bool consent) { SetBool(GDPR_ADS, consent); }
// True until an answer is stored, so true alone does not show that the player was asked.
bool QVDataManager::GetGdprAds() const { return GetBool(GDPR_ADS, true); }
void QVDataManager::SetGdprAnalytics(bool analytics) { SetBool(GDPR_ANALYTICS, analytics); }
bool QVDataManager::GetGdprAnalytics() const { return GetBool(GDPR_ANALYTICS, true); }

int QVDataManager::GetInterstitialsNb() const { return GetInt(INTERSTITIALS_NB, 0); }
int QVDataManager::GetRewardedsNb() const { return GetInt(REWARDEDS_NB, 0); }

void QVDataManager::IncrementInterstitialsNb() {
  const int n = GetInterstitialsNb() + 1;
  SetInt(INTERSTITIALS_NB, n);
  CheckMmpEvent(n, interstitialsWatchedMilestones, "_interstitials_watched");
}

void QVDataManager::IncrementRewardedsNb() {
  const int n = GetRewardedsNb() + 1;
  SetInt(REWARDEDS_NB, n);
  CheckMmpEvent(n, rewardedsWatchedMilestones, "_rewardeds_watched");
}

int QVDataManager::GetLevelPlayed() const { return GetInt(LEVEL_PLAYED, 0); }
int QVDataManager::GetLevelWon() const { return GetInt(LEVEL_WON, 0); }

// A win advances both counters. If the fifth finished level is also the third win,
// "5_level_played" goes out first, then "3_level_reached"; the latter counts wins, not the level's
// number.
void QVDataManager::IncrementLevelPlayed(bool win) {
  const int p = GetLevelPlayed() + 1;
  SetInt(LEVEL_PLAYED, p);
  CheckMmpEvent(p, levelPlayedMilestones, "_level_played");
  if (win) {
    const int w = GetLevelWon() + 1;
    SetInt(LEVEL_WON, w);
    CheckMmpEvent(w, _levelsReachedMilestones, "_level_reached");
  }
  GetWorld().GetSystem<engine::OutsideServices>().Analytics().LogEvent("qv_level_finished");
}

int QVDataManager::GetTimestamp() const {
  const int64_t ms = GetWorld().GetSystem<engine::OutsideServices>().GetClock().NowUnixMilliseconds();
  return static_cast<int>(ms / 1000);
}

// The fallback is the current time, so a missing start gives about zero instead of the full Unix
// time.
int QVDataManager::GetDiffTimestamp() const { return GetTimestamp() - GetInt(TIMESTAMP, GetTimestamp()); }

// Matches by equality, not by threshold: with {10, 15, 20}, a value of 11 sends nothing.
void QVDataManager::CheckMmpEvent(int value, const std::vector<int>& milestones, const std::string& endString) {
  for (int m : milestones) {
    if (m != value) continue;
    const std::string name = std::to_string(value) + endString;
    QVManager* qv = qvManager();
    if (MmpManager* mmp = qv ? qv->mmpManager() : nullptr) {
      mmp->SendEvent(name);
    } else {
      engine::log::Error("[Morvane] QVDataManager : no MmpManager; the milestone '" + name +
                         "' does not reach attribution");
    }
    // Runs with or without an MmpManager, so analytics still gets the milestone when attribution
    // cannot.
    GetWorld().GetSystem<engine::OutsideServices>().Analytics().LogEvent("qv_" + name);
    return;
  }
}
