#pragma once
// QVDataManager: the persistent memory of the services layer.
//
// Player switches (sound, music, vibration), language, consent answers, the
// advertising id, ad and level counters, the first-start time and the table of
// ad revenues too small to report yet. Keys go through ADataManager with prefix
// "" and version 1 ("VIBRATION" is stored as "VIBRATION1"); nothing is cached.
//
// Counter milestones: when a counter reaches a listed value, "<value><suffix>"
// goes to the attribution services (MmpManager.SendEvent) and "qv_<value><suffix>"
// to the analytics SDK; every level end also logs "qv_level_finished".
#include <map>
#include <string>
#include <vector>

#include "foundation/a_data_manager.h"

class QVDataManager : public ADataManager {
 public:
  static constexpr const char* ADVERTISING_ID = "ADVERTISING_ID";
  static constexpr const char* VIBRATION = "VIBRATION";
  static constexpr const char* SOUNDEFFECT = "SOUNDEFFECT";
  static constexpr const char* SOUNDMUSIC = "SOUNDMUSIC";
  static constexpr const char* VELBROOK_REVENUE = "VELBROOK_REVENUE";
  static constexpr const char* LANGUAGE = "LANGUAGE";
  static constexpr const char* GDPR_ADS = "GDPR_ADS";
  static constexpr const char* GDPR_ANALYTICS = "GDPR_ANALYTICS";
  static constexpr const char* INTERSTITIALS_NB = "INTERSTITIALS_NB";
  static constexpr const char* REWARDEDS_NB = "REWARDEDS_NB";
  static constexpr const char* TIMESTAMP = "TIMESTAMP";
  static constexpr const char* LEVEL_PLAYED = "LEVEL_PLAYED";
  static constexpr const char* LEVEL_WON = "LEVEL_WON";
  static constexpr int DEFAULT_VIBRATION = 1;
  static constexpr int DEFAULT_SOUNDEFFECT = 1;
  static constexpr int DEFAULT_SOUNDMUSIC = 1;
  static constexpr const char* DEFAULT_LANGUAGE = "EN";

  QVDataManager() : ADataManager("", 1) {}

  std::string GetAdvertisingId() const;
  void SetAdvertisingId(const std::string& id);

  bool GetVibration() const;
  bool GetSoundEffect() const;
  bool GetSoundMusic() const;
  void SetVibration(bool enable);
  void SetSoundEffect(bool enable);
  void SetSoundMusic(bool enable);
  void ToggleVibration();
  void ToggleSoundEffect();
  void ToggleSoundMusic();

  // Whether advertising is shown to this player: always true.
  bool GetAdsShow() const { return true; }

  // Revenue per bucket (ad format + network + country), US dollars.
  std::map<std::string, double> GetVelBrookRevenue() const;
  void SetVelBrookRevenue(const std::map<std::string, double>& revenue);

  void SetLanguage(const std::string& lang);
  std::string GetLanguage() const;
  bool HasLanguage() const;

  void SetGdprAds(bool consent);
  bool GetGdprAds() const;
  void SetGdprAnalytics(bool analytics);
  bool GetGdprAnalytics() const;

  int GetInterstitialsNb() const;
  int GetRewardedsNb() const;
  void IncrementInterstitialsNb();
  void IncrementRewardedsNb();

  int GetLevelPlayed() const;
  int GetLevelWon() const;
  // One more level finished (and won, when `win`); milestones; "qv_level_finished".
  void IncrementLevelPlayed(bool win);

  // Current Unix time, seconds (the world's wall clock).
  int GetTimestamp() const;
  // Seconds since the first start of the store.
  int GetDiffTimestamp() const;

 protected:
  // Creation step: records the first-start time once.
  void Awake() override;

 private:
  void CheckMmpEvent(int value, const std::vector<int>& milestones, const std::string& endString);

  std::vector<int> interstitialsWatchedMilestones = {10, 15, 20};
  std::vector<int> rewardedsWatchedMilestones = {2, 5, 7};
  std::vector<int> levelPlayedMilestones = {1, 5, 10, 20, 50};
  std::vector<int> _levelsReachedMilestones = {3, 5, 7, 10, 15, 20, 25, 30, 40, 50};
};
