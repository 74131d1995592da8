#pragma once
// AnalyticsManager: the analytics session of the current stretch of play —
// level starts and ends with one record per level, named event counters and
// per-ad revenue records (the advertising manager appends to the session's
// ads_interstitial, ads_rewarded and ads_banner lists).
//
// This unit keeps the session in memory; closing it and sending it to the
// services server belong to the session document's own unit.
#include <string>

#include "services/analytics_data.h"
#include "services/base_manager.h"

class AnalyticsManager : public BaseManager {
 public:
  static constexpr bool SHOW_DEBUG = false;

  // A level starts: a new record with status "START"; an open record is closed
  // with its play time first.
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
  bool HasSession() const { return _hasSession; }

 private:
  double GameTime() const;

  SessionData _session;
  bool _hasSession = false;
  bool _gameOpen = false;  // _session.games.back() is the level in progress
  double _gamePlaytime = 0.0;
  double _sessionPlaytime = 0.0;
};
