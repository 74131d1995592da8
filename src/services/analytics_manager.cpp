#include "services/analytics_manager.h"

#include "engine/core/log.h"
#include "engine/outside/device_facts.h"
#include "engine/outside/guid.h"
#include "engine/outside/outside_services.h"
#include "engine/scene/world.h"
#include "services/campaign_attribution_manager.h"
#include "services/mmp_manager.h"
#include "services/qv_manager.h"

double AnalyticsManager::GameTime() const { return GetWorld().GetTime().GameTime(); }

SessionData& AnalyticsManager::GetSession() {
  if (!_hasSession) {
    _session = SessionData{};
    _hasSession = true;
    _gameOpen = false;
    _sessionPlaytime = GameTime();
    _session.key = engine::NewGuid();
    engine::DeviceFacts& device = GetWorld().GetSystem<engine::OutsideServices>().Device();
    _session.bundleID = device.ApplicationIdentifier();
    _session.installerName = device.InstallerName();
  }
  QVManager* qv = qvManager();
  MmpManager* mmp = qv ? qv->mmpManager() : nullptr;
  if (CampaignAttributionManager* b = mmp ? mmp->campaignAttributionManager.Get() : nullptr)
    _session.campaign = b->campaignData;
  return _session;
}

void AnalyticsManager::OnGameStarted(int level) {
  SessionData& s = GetSession();
  const double now = GameTime();
  if (_gameOpen) s.games.back().playtime = static_cast<int>((now - _gamePlaytime) * 1000.0);
  GameData g;
  g.level = level;
  s.games.push_back(g);
  _gameOpen = true;
  _gamePlaytime = now;
  s.nb_start += 1;
}

void AnalyticsManager::OnGameFinished(bool win, float score) {
  if (!_gameOpen) return;
  SessionData& s = GetSession();
  GameData& g = s.games.back();
  g.score = score;
  g.playtime = static_cast<int>((GameTime() - _gamePlaytime) * 1000.0);
  s.nb_start -= 1;
  if (win) {
    g.status = "WIN";
    s.nb_win += 1;
  } else {
    g.status = "LOSE";
    s.nb_lose += 1;
  }
  _gameOpen = false;
}

void AnalyticsManager::AddEvent(const std::string& key, int amount) { GetSession().events[key] += amount; }

void AnalyticsManager::AddCustomEvent(int key, int amount) {
  if (key < 0 || key > 15) {
    engine::log::Warning("[Morvane] AnalyticsManager : custom event " + std::to_string(key) +
                         " refused (keys are 0 to 15)");
    return;
  }
  AddEvent("custom_event_" + std::to_string(key), amount);
}
