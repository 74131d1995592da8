/*
 * Brings up the services root and tracks launches, retention and level play in the preferences.
 * Awake claims the instance, gets a configuration, finds the managers, stores the launch count,
 * queues milestones and finally publishes the log mask; the later steps read what the earlier ones
 * set. Milestone events wait as subscriptions to MmpManager's OnMmpsInit. Level starts and ends
 * are paired by one flag, and an accepted end feeds both AnalyticsManager and QVDataManager.
 */
#include "services/qv_manager.h"

#include <chrono>
#include <cstdio>
#include <optional>

#include "engine/core/log.h"
#include "engine/outside/clock.h"
#include "engine/outside/outside_services.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/world.h"
#include "foundation/qv_behaviour.h"
#include "services/ab_testing_manager.h"
#include "services/ads_manager.h"
#include "services/analytics_manager.h"
#include "services/gdpr_manager.h"
#include "services/i18n_manager.h"
#include "services/mmp_manager.h"
#include "services/no_internet_manager.h"
#include "services/push_notification_manager.h"
#include "services/rate_manager.h"
#include "services/request_manager.h"
#include "services/setting_manager.h"
#include "services/sound_manager.h"
#include "services/vibration_manager.h"
#include "services/qv_config.h"
#include "services/qv_data_manager.h"
#include "services/qv_log_categories.h"
#include "services/social_manager.h"

namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

// Dates are stored in one culture-free form, so a change of the device's date
// format cannot make the stored first day unreadable.
std::string FormatDate(sys_days day) {
  // Zero padding yields the ten characters ParseDate requires: month 3 is written "03".
  const year_month_day ymd(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return text;
}

// Accepts only the form FormatDate writes. The length test comes first, so the fixed positions
// read below are in range.
std::optional<sys_days> ParseDate(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  // Takes digits alone, so signs and spaces are refused. "07" runs 0, then 0 * 10 + 7 = 7.
  auto number = [&](size_t from, size_t count) -> std::optional<int> {
    int v = 0;
    for (size_t i = from; i < from + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      v = v * 10 + (text[i] - '0');
    }
    return v;
  };
  const auto y = number(0, 4), m = number(5, 2), d = number(8, 2);
  if (!y || !m || !d) return std::nullopt;
  const year_month_day ymd{std::chrono::year(*y), std::chrono::month(static_cast<unsigned>(*m)),
                           std::chrono::day(static_cast<unsigned>(*d))};
  // Month 13 fails here, and so does day 30 of month 2, which the conversion below would otherwise
  // carry into month 3.
  if (!ymd.ok()) return std::nullopt;
  return sys_days(ymd);
}

// The current UTC calendar day, from the world's wall clock.
sys_days Today(engine::World& world) {
  const int64_t ms = world.GetSystem<engine::OutsideServices>().GetClock().NowUnixMilliseconds();
  // floor rounds towards the earlier day, whatever the time of day, so two moments of one UTC day
  // compare equal.
  return std::chrono::floor<days>(std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(ms)));
}

}  // namespace

engine::Ref<QVManager>& QVManager::instance() { return QVBehaviour::QVManagerInstance(); }

engine::Preferences& QVManager::Prefs() const { return GetWorld().GetPreferences(); }

void QVManager::Awake() {
  // 1-2. One services root per process: a later copy removes itself, services and all.
  if (instance() && instance().Get() != this) {
    // This destroys the object that owns the running component, so only the return may follow. The
    // copy leaves before the launch counter and does not count a second launch.
    GetWorld().DestroyImmediate(&Owner());
    return;
  }
  instance() = this;
  BaseManager::Awake();
  // (Scenes are never unloaded in this engine, so the root needs no marking to survive them.)
  if (!qvConfig) qvConfig = QVConfig::Create(GetWorld());
  // Must come before QueueMilestones, which needs the MmpManager found here.
  FindManagers();

  // 6. Launch counter.
  const int launches = Prefs().GetInt(PLAYER_LAUNCH_COUNT, 0) + 1;
  // Stored before QueueMilestones reads it back: a stored 19 becomes 20 here, and this launch is
  // the milestone.
  Prefs().SetInt(PLAYER_LAUNCH_COUNT, launches);

  QueueMilestones();

  // 9. Debug options are for development builds only (in memory; the asset is unchanged).
  if (!QVConfig::IsDevelopmentBuild()) {
    // These writes change the shared configuration object, even one supplied before Awake, and
    // must precede the publishing of the mask below.
    qvConfig->activeLogs = QVLogNone;
    qvConfig->ABDebugLog = false;
  }
  SetActiveLogCategories(qvConfig->activeLogs);

  engine::log::Info("[Morvane] QVManager : Initialize !");
}

// Looks below the root once and caches the results. An absent manager leaves an empty reference,
// so users of the accessors test for null.
void QVManager::FindManagers() {
  engine::SceneObject& root = Owner();
  _dataManager = root.GetComponentInChildren<QVDataManager>();
  _abTestingManager = root.GetComponentInChildren<ABTestingManager>();
  _adsManager = root.GetComponentInChildren<AdsManager>();
  _analyticsManager = root.GetComponentInChildren<AnalyticsManager>();
  _socialManager = root.GetComponentInChildren<SocialManager>();
  _gdprManager = root.GetComponentInChildren<GdprManager>();
  _i18nManager = root.GetComponentInChildren<I18nManager>();
  _mmpManager = root.GetComponentInChildren<MmpManager>();
  _noInternetManager = root.GetComponentInChildren<NoInternetManager>();
  _pushNotificationManager = root.GetComponentInChildren<PushNotificationManager>();
  _rateManager = root.GetComponentInChildren<RateManager>();
  _requestManager = root.GetComponentInChildren<RequestManager>();
  _settingManager = root.GetComponentInChildren<SettingManager>(/*includeInactive=*/true);
  _soundManager = root.GetComponentInChildren<SoundManager>();
  _vibrationManager = root.GetComponentInChildren<VibrationManager>();
}

void QVManager::QueueMilestones() {
  MmpManager* mmp = mmpManager();
  if (!mmp) {
    engine::log::Error("[Morvane] QVManager : no MmpManager under the services root; launch milestones are not reported");
    return;
  }
  // 7. The twentieth launch.
  if (GetPlayerLaunchCount() == LAUNCH_MILESTONE) {
    // The count equals 20 in one launch only, so launch 21 does not queue this event again. The
    // manager is looked up anew when the event fires, not captured here.
    mmp->OnMmpsInit.Subscribe(this, [this] {
      if (MmpManager* m = mmpManager()) m->SendEvent(std::to_string(LAUNCH_MILESTONE) + "_game_launch");
    });
  }
  // 8. Return on the day after the first launch. The flag is stored when the
  // event is handed to the attribution services, not before: a launch whose
  // attribution services never start leaves the day open for a later launch
  // on the same day.
  constexpr int day = 1;
  // This test also records the first day: on a first launch the flag is unset, so
  // IsPlayerRetentionDay runs and GetPlayerFirstDay stores today's date. Dropping the call would
  // start the count at a later launch.
  if (IsTodayEventSent(day) || !IsPlayerRetentionDay(day)) return;
  mmp->OnMmpsInit.Subscribe(this, [this] {
    // Checked again at delivery: once the flag below is stored, another OnMmpsInit in the same run
    // sends nothing.
    if (IsTodayEventSent(day)) return;
    MmpManager* m = mmpManager();
    if (!m) return;
    m->SendEvent("retention_d" + std::to_string(day));
    Prefs().SetInt(PLAYER_RETENTION_D + std::to_string(day), 1);
  });
}

// The flag is set even without an AnalyticsManager, so the matching end is still accepted. Games
// are counted at the start, so an abandoned level counts too.
void QVManager::OnGameStarted(int level) {
  if (_hasGameStarted) return;
  _hasGameStarted = true;
  if (AnalyticsManager* a = analyticsManager()) {
    a->OnGameStarted(level);
  } else {
    engine::log::Error("[Morvane] QVManager : no AnalyticsManager; the start of level " + std::to_string(level) +
                       " is not reported");
  }
  Prefs().SetInt(PLAYER_GAME_COUNT, Prefs().GetInt(PLAYER_GAME_COUNT, 0) + 1);
}

void QVManager::OnGameFinished(bool levelComplete, float score) {
  if (!_hasGameStarted) return;
  // Cleared before reporting, so one start yields at most one end. The two reports below are
  // independent: a missing AnalyticsManager does not stop the level counters.
  _hasGameStarted = false;
  if (AnalyticsManager* a = analyticsManager()) {
    a->OnGameFinished(levelComplete, score);
  } else {
    engine::log::Error("[Morvane] QVManager : no AnalyticsManager; the level end is not reported");
  }
  if (QVDataManager* d = dataManager()) {
    d->IncrementLevelPlayed(levelComplete);
  } else {
    engine::log::Error("[Morvane] QVManager : no QVDataManager; the level end is not counted");
  }
}

bool QVManager::IsFirstTimeAppLaunched() const { return GetPlayerLaunchCount() == 1; }

int QVManager::GetPlayerLaunchCount() const { return Prefs().GetInt(PLAYER_LAUNCH_COUNT, 0); }

bool QVManager::IsTodayEventSent(int day) const {
  return Prefs().GetInt(PLAYER_RETENTION_D + std::to_string(day), 0) == 1;
}

// "NoDate" marks a missing key. Any other stored text is returned unchanged, even if malformed;
// IsPlayerRetentionDay does the parsing.
std::string QVManager::GetPlayerFirstDay() {
  const std::string stored = Prefs().GetString(PLAYER_FIRST_DAY, "NoDate");
  if (stored != "NoDate") return stored;
  const std::string today = FormatDate(Today(GetWorld()));
  Prefs().SetString(PLAYER_FIRST_DAY, today);
  return today;
}

bool QVManager::IsPlayerRetentionDay(int day) {
  const std::string first = GetPlayerFirstDay();
  const std::optional<sys_days> parsed = ParseDate(first);
  if (!parsed) {
    engine::log::Warning("[Morvane] QVManager : the stored first day '" + first + "' (" + PLAYER_FIRST_DAY +
                         ") is not a date YYYY-MM-DD; not a retention day");
    return false;
  }
  // Compares calendar days, not elapsed hours: a first launch at 23:50 UTC and another at 00:10
  // are one day apart. For `day` 1, a return two days later is false.
  return *parsed + days(day) == Today(GetWorld());
}
