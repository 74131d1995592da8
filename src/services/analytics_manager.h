#pragma once
// AnalyticsManager: one analytics session per stretch of time the game is in
// the foreground, posted as one JSON document (AppData, members in the server's
// order) to "analytics/session" on the services server when the game is paused
// or quits; a new session, with a new key, begins on resume.
//
// A session holds level starts, wins and losses with one record per level,
// named event counters, the per-ad revenue records the advertising manager
// appends to its ads_interstitial / ads_rewarded / ads_banner lists, and
// frame-rate and load-time figures: the first TIME_LOAD_NB frames are the load
// time; every later frame counts as "with ads" while an interstitial or a
// rewarded ad is on screen, else "without ads" (real time, summed over the
// run, never reset).
//
// Nothing is lost to a bad connection: a closed session is first written to
// the outbox (SessionOutbox, rows of the preferences file) and removed once the
// server accepted it; what is still there at the next start-up is posted again,
// oldest first, one at a time, a refused one (4xx) counted and passed over,
// until the server cannot be reached. At quit the layer waits up to
// RequestManager::QUIT_GRACE_SECONDS for the last post. With no server address
// configured no session is posted or kept.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/analytics_data.h"
#include "services/base_manager.h"

class SessionOutbox;
class AdsManager;

class AnalyticsManager : public BaseManager {
 public:
  static constexpr bool SHOW_DEBUG = false;
  static constexpr int TIME_LOAD_NB = 10;
  static constexpr const char* SESSION_ACTION = "session";
  // `mmp` texts: the attribution service in use.
  static constexpr const char* MMP_TOKEN_ATTRIBUTION = "TOKENATTRIBUTION";
  static constexpr const char* MMP_CAMPAIGN_ATTRIBUTION = "CAMPAIGNATTRIBUTION";

  ~AnalyticsManager() override;

  // A level starts: a new record with status "START"; an open record is given
  // its play time first.
  void OnGameStarted(int level);
  // The open level ends: score, play time, "WIN" or "LOSE". Ignored without one.
  void OnGameFinished(bool win, float score);

  // Adds `amount` to the session's counter `key`.
  void AddEvent(const std::string& key, int amount = 1);
  // "custom_event_<key>", for keys 0 to 15 only (others are refused with a log line).
  void AddCustomEvent(int key, int amount = 1);

  void InterstitialShow() { AddEvent("interstitial_show"); }
  void InterstitialClick() { AddEvent("interstitial_click"); }
  void RewardedShow() { AddEvent("rewarded_show"); }
  void RewardedClick() { AddEvent("rewarded_click"); }
  void BannerShow() { AddEvent("banner_show"); }
  void BannerClick() { AddEvent("banner_click"); }

  // The current session, created when missing; it always carries attribution
  // service B's latest deferred-link answer.
  SessionData& GetSession();
  bool HasSession() const { return _appData.session.has_value(); }
  // Opens a session unless one is open.
  void SessionStart();
  // Closes the session: final figures, then the post; the session is dropped.
  void SessionEnd();

  // The document as it would be posted now / the session alone (null when none).
  std::string GetAppJson() const;
  std::string GetSessionJson() const;
  // RequestManager::GetUrlEmpty("analytics/" + action).
  std::string GetUrlEmpty(const std::string& action) const;
  // Documents waiting for the server (null before the start-up step).
  const SessionOutbox* Outbox() const { return _outbox.get(); }

 protected:
  // Start-up: device and game facts, the session, then the outbox's leftovers.
  void Start() override;
  // Frame-rate and load-time figures.
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

 private:
  double GameTime() const;
  AdsManager* Ads() const;
  void DebugSession() const;
  // Posts the oldest document of the outbox; on success, the next one.
  void SendNextFromOutbox();
  void PostSession(const std::string& key, const std::string& document);

  bool _onStart = false;
  AppData _appData;
  std::optional<size_t> _gameD;  // index in session.games of the level in progress
  double _gamePlaytime = 0.0;
  double _sessionPlaytime = 0.0;
  float _timeLoad = 0.0f;
  int _timeNb = 0;
  float _fpsNoAdsTime = 0.0f;
  int _fpsNoAdsNb = 0;
  float _fpsAdsTime = 0.0f;
  int _fpsAdsNb = 0;
  // Shared with the callbacks of posts in flight, which may outlive this component.
  std::shared_ptr<SessionOutbox> _outbox;
  std::vector<std::string> _backlog;  // keys found in the outbox at start-up, still to send
};
