#pragma once
// QVManager: the root and single entry point of the publisher services layer.
//
// It sits on the root object of the services tree; each service is a component
// on a child object. Its creation step (which runs before every other manager's
// and every QVBehaviour's, by execution order) keeps the process-wide instance,
// finds the managers below it, counts the launch, queues the launch and
// retention milestones for the attribution services, and writes
// "[Morvane] QVManager : Initialize !". The game reports level starts and ends
// through OnGameStarted / OnGameFinished.
//
// Persistent keys, used as they stand (no prefix, no version):
// QV_PLAYER_LAUNCH_COUNT, QV_PLAYER_GAME_COUNT, QV_PLAYER_FIRST_DAY (the UTC date
// of the first launch, "YYYY-MM-DD") and QV_PLAYER_RETENTION_D<day> (1 once the
// retention event of that day was handed to the attribution services).
#include <memory>
#include <string>

#include "engine/core/ref.h"
#include "services/base_manager.h"

namespace engine {
class Preferences;
}

class QVConfig;
class QVDataManager;
class ABTestingManager;
class AdsManager;
class AnalyticsManager;
class SocialManager;
class GdprManager;
class I18nManager;
class MmpManager;
class NoInternetManager;
class PushNotificationManager;
class RateManager;
class RequestManager;
class SettingManager;
class SoundManager;
class VibrationManager;

class QVManager : public BaseManager {
 public:
  // The single live instance (shared with QVBehaviour's registry, which copies it).
  static engine::Ref<QVManager>& instance();

  static constexpr const char* VERSION = "0.1.0";
  static constexpr const char* PLAYER_LAUNCH_COUNT = "QV_PLAYER_LAUNCH_COUNT";
  static constexpr const char* PLAYER_GAME_COUNT = "QV_PLAYER_GAME_COUNT";
  static constexpr const char* PLAYER_FIRST_DAY = "QV_PLAYER_FIRST_DAY";
  static constexpr const char* PLAYER_RETENTION_D = "QV_PLAYER_RETENTION_D";
  // The launch whose start is reported to attribution as "20_game_launch".
  static constexpr int LAUNCH_MILESTONE = 20;

  // True between a reported level start and the matching end.
  bool HasGameStarted() const { return _hasGameStarted; }

  // The configuration. Set it before the creation step to choose one (tests);
  // otherwise the creation step loads the resource "QVConfigData".
  std::shared_ptr<QVConfig> qvConfig;

  // Managers, found once by the creation step; empty when absent.
  QVDataManager* dataManager() const { return _dataManager.Get(); }
  ABTestingManager* abTestingManager() const { return _abTestingManager.Get(); }
  AdsManager* adsManager() const { return _adsManager.Get(); }
  AnalyticsManager* analyticsManager() const { return _analyticsManager.Get(); }
  SocialManager* socialManager() const { return _socialManager.Get(); }
  GdprManager* gdprManager() const { return _gdprManager.Get(); }
  I18nManager* i18nManager() const { return _i18nManager.Get(); }
  MmpManager* mmpManager() const { return _mmpManager.Get(); }
  NoInternetManager* noInternetManager() const { return _noInternetManager.Get(); }
  PushNotificationManager* pushNotificationManager() const { return _pushNotificationManager.Get(); }
  RateManager* rateManager() const { return _rateManager.Get(); }
  RequestManager* requestManager() const { return _requestManager.Get(); }
  // Found among inactive objects too: the settings panel is hidden at start.
  SettingManager* settingManager() const { return _settingManager.Get(); }
  SoundManager* soundManager() const { return _soundManager.Get(); }
  VibrationManager* vibrationManager() const { return _vibrationManager.Get(); }

  // The player starts level `level`. Ignored while a level is already started.
  void OnGameStarted(int level);
  // The level ended (`levelComplete` true for a win). Ignored without a start.
  void OnGameFinished(bool levelComplete, float score);

  // The launch counter equals 1.
  bool IsFirstTimeAppLaunched() const;
  // Launches so far, this one included (0 before the creation step ever ran).
  int GetPlayerLaunchCount() const;
  // The retention event of `day` was handed to attribution.
  bool IsTodayEventSent(int day) const;
  // The UTC date of the first launch, "YYYY-MM-DD"; stores today's on first call.
  std::string GetPlayerFirstDay();
  // Today (UTC) is exactly `day` calendar days after the first launch. A stored
  // first day that is not a date is reported and answers false.
  bool IsPlayerRetentionDay(int day);

 protected:
  void Awake() override;

 private:
  engine::Preferences& Prefs() const;
  void FindManagers();
  void QueueMilestones();

  bool _hasGameStarted = false;
  engine::Ref<QVDataManager> _dataManager;
  engine::Ref<ABTestingManager> _abTestingManager;
  engine::Ref<AdsManager> _adsManager;
  engine::Ref<AnalyticsManager> _analyticsManager;
  engine::Ref<SocialManager> _socialManager;
  engine::Ref<GdprManager> _gdprManager;
  engine::Ref<I18nManager> _i18nManager;
  engine::Ref<MmpManager> _mmpManager;
  engine::Ref<NoInternetManager> _noInternetManager;
  engine::Ref<PushNotificationManager> _pushNotificationManager;
  engine::Ref<RateManager> _rateManager;
  engine::Ref<RequestManager> _requestManager;
  engine::Ref<SettingManager> _settingManager;
  engine::Ref<SoundManager> _soundManager;
  engine::Ref<VibrationManager> _vibrationManager;
};
