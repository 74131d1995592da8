/*
 * Gathers what happens in a play session into one record, posts it as JSON when the app is paused
 * or quits, and opens a new session on resume. Start fills in the device and game facts, makes
 * sure a session is open and then sends sessions left over from earlier runs. In between, levels
 * and events add to the open record, which GetSession creates when there is none. With a server
 * configured, a session goes into the outbox before it is posted and leaves it once the server has
 * answered, so a failed post can be repeated at a later start-up.
 */
#include "services/analytics_manager.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/log.h"
#include "engine/outside/ad_mediation.h"
#include "engine/outside/device_facts.h"
#include "engine/outside/guid.h"
#include "engine/outside/outside_services.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/world.h"
#include "services/ab_testing_manager.h"
#include "services/ads_manager.h"
#include "services/campaign_attribution_manager.h"
#include "services/mmp_manager.h"
#include "services/push_notification_manager.h"
#include "services/qv_config.h"
#include "services/qv_data_manager.h"
#include "services/qv_manager.h"
#include "services/request_manager.h"
#include "services/session_outbox.h"

namespace {

constexpr const char* LOG = "[Morvane] AnalyticsManager : ";

std::string Upper(std::string s) {
  // toupper is undefined for negative values, which a plain char can hold, hence the cast to
  // unsigned char first.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Rounded half to even (the default rounding mode).
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// Zero frames or zero time gives 0 instead of a division by zero. 5 frames in 2 seconds is 2.5,
// which rounds to the even 2.
int Fps(int frames, double seconds) { return frames > 0 && seconds > 0 ? RoundEven(frames / seconds) : 0; }

// The document as text. Invalid UTF-8 (a device text) is replaced, never thrown.
std::string Dump(const nlohmann::ordered_json& j) {
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

RequestManager* TheRequestManager() {
  QVManager* qv = BaseManager::qvManager();
  return qv ? qv->requestManager() : nullptr;
}

}  // namespace

AnalyticsManager::~AnalyticsManager() = default;

// Playtimes are measured on this clock, which stands still while a full-screen ad freezes the time
// scale, so ad time does not count as play.
double AnalyticsManager::GameTime() const { return GetWorld().GetTime().GameTime(); }

AdsManager* AnalyticsManager::Ads() const {
  QVManager* qv = qvManager();
  return qv ? qv->adsManager() : nullptr;
}

std::string AnalyticsManager::GetUrlEmpty(const std::string& action) const {
  return RequestManager::GetUrlEmptyStatic("analytics/" + action, false);
}

// ---- start-up and frames ----

void AnalyticsManager::Start() {
  engine::OutsideServices& outside = GetWorld().GetSystem<engine::OutsideServices>();
  engine::DeviceFacts& device = outside.Device();
  QVManager* qv = qvManager();
  RequestManager* rm = TheRequestManager();
  _appData.device_key = device.DeviceUniqueIdentifier();
  _appData.device_platform = rm ? rm->GetDevicePlatform() : static_cast<int>(RequestManager::e_Platforms::Android);
  _appData.device_advertising_id = rm ? rm->GetAdvertisingId() : "";
  _appData.device_model = device.DeviceModel();
  _appData.device_os_version = device.OperatingSystem();
  _appData.device_memory_size = device.SystemMemorySize();
  _appData.device_processor_count = device.ProcessorCount();
  _appData.device_processor_frequency = device.ProcessorFrequency();
  _appData.device_processor_type = device.ProcessorType();
  _appData.game_key = Config().gameQvId;
  _appData.game_version = device.ApplicationVersion();
  ABTestingManager* ab = qv ? qv->abTestingManager() : nullptr;
  _appData.game_ab_testing = ab ? ab->GetPlayerSample() : "";
  _appData.sdk_version = QVConfig::VERSION;
  SessionStart();
  // Until this is set, pause and resume callbacks are ignored, so they cannot post a document
  // whose device facts are still empty.
  _onStart = true;

  // Sessions of earlier runs that the server has not accepted yet.
  _outbox = std::make_shared<SessionOutbox>(GetWorld().GetPreferences());
  // The backlog is a snapshot of keys taken now. Sessions that end later in this run enter the
  // outbox but not this list, so the round does not send them a second time.
  for (const SessionOutbox::Entry& e : _outbox->Entries()) _backlog.push_back(e.key);
  if (!_backlog.empty()) {
    if (RequestManager::HasServer()) {
      engine::log::Info(std::string(LOG) + std::to_string(_backlog.size()) +
                        " session(s) of earlier runs to send from " + _outbox->Where());
      SendNextFromOutbox();
    } else {
      engine::log::Warning(std::string(LOG) + std::to_string(_backlog.size()) + " session(s) wait in " +
                           _outbox->Where() + " for a services server address");
      // Drops the list of keys only; the stored documents stay in the outbox.
      _backlog.clear();
    }
  }
}

void AnalyticsManager::Update() {
  // Unscaled time is needed here: with the time scale at 0 during an ad, scaled time would add
  // nothing to the ad totals.
  const float dt = GetWorld().GetTime().UnscaledDeltaTime();
  // The first TIME_LOAD_NB frames count as loading and stay out of the frame-rate figures.
  if (_timeNb < TIME_LOAD_NB) {
    _timeLoad += dt;
    ++_timeNb;
    return;
  }
  AdsManager* ads = Ads();
  if (ads && ads->IsInterstitialOrRewardedVisible()) {
    _fpsAdsTime += dt;
    ++_fpsAdsNb;
  } else {
    _fpsNoAdsTime += dt;
    ++_fpsNoAdsNb;
  }
}

void AnalyticsManager::OnApplicationPause(bool paused) {
  if (!_onStart) return;
  if (paused) {
    SessionEnd();
  } else {
    SessionStart();
  }
}

void AnalyticsManager::OnApplicationQuit() {
  BaseManager::OnApplicationQuit();
  // Must come before the flush, which can only wait for posts already made. If a pause has already
  // ended the session, this call does nothing.
  SessionEnd();
  // No frame follows: give the last posts a short grace to be answered.
  if (RequestManager* rm = TheRequestManager()) rm->FlushAtQuit();
}

// ---- session ----

SessionData& AnalyticsManager::GetSession() {
  // _gameD is an index into the session's games list, so it is cleared whenever a new, empty list
  // begins.
  if (!_appData.session) {
    _appData.session.emplace();
    _gameD.reset();
    _sessionPlaytime = GameTime();
    SessionData& s = *_appData.session;
    s.key = engine::NewGuid();
    engine::OutsideServices& outside = GetWorld().GetSystem<engine::OutsideServices>();
    s.bundleID = outside.Device().ApplicationIdentifier();
    const QVConfig& config = Config();
    // Token attribution wins when both services are configured.
    s.mmp = config.MmpTokenAttribution      ? MMP_TOKEN_ATTRIBUTION
            : config.MmpCampaignAttribution ? MMP_CAMPAIGN_ATTRIBUTION
                                            : "";
    s.mediation = Upper(outside.AdMediation().PlatformName());
    s.installerName = outside.Device().InstallerName();
  }
  QVManager* qv = qvManager();
  MmpManager* mmp = qv ? qv->mmpManager() : nullptr;
  // Copied on every call, not just at creation, because the attribution answer may arrive after
  // the session was opened.
  if (CampaignAttributionManager* b = mmp ? mmp->campaignAttributionManager.Get() : nullptr)
    _appData.session->campaign = b->campaignData;
  return *_appData.session;
}

void AnalyticsManager::SessionStart() {
  if (_appData.session) return;
  GetSession();
  DebugSession();
}

void AnalyticsManager::SessionEnd() {
  if (!_appData.session) return;
  SessionData& s = *_appData.session;
  QVManager* qv = qvManager();
  // Read again because the identifier may have changed since Start.
  if (RequestManager* rm = TheRequestManager()) _appData.device_advertising_id = rm->GetAdvertisingId();
  s.is_first = qv && qv->IsFirstTimeAppLaunched();
  const double now = GameTime();
  s.playtime = static_cast<int>((now - _sessionPlaytime) * 1000.0);
  s.time_load = RoundEven(_timeLoad);
  s.time_ads = RoundEven(_fpsAdsTime);
  s.time_no_ads = RoundEven(_fpsNoAdsTime);
  s.fps = Fps(_fpsNoAdsNb + _fpsAdsNb, static_cast<double>(_fpsNoAdsTime) + _fpsAdsTime);
  s.fps_ads = Fps(_fpsAdsNb, _fpsAdsTime);
  s.fps_no_ads = Fps(_fpsNoAdsNb, _fpsNoAdsTime);
  s.app_tracking_status = "";  // no tracking prompt on this platform
  PushNotificationManager* push = qv ? qv->pushNotificationManager() : nullptr;
  s.push_notif_status = push ? push->GetStatus() : "";
  // A level still open gets the time played so far and keeps the status "START". Begun at 10 s
  // with the session ending at 14.5 s, it records 4500 ms.
  if (_gameD && *_gameD < s.games.size() && s.games[*_gameD].playtime == 0)
    s.games[*_gameD].playtime = static_cast<int>((now - _gamePlaytime) * 1000.0);

  // The document is built from _appData, so this has to run after the figures above are filled in
  // and before the reset below.
  PostSession(s.key, GetAppJson());
  DebugSession();
  _appData.session.reset();
  _gameD.reset();
}

void AnalyticsManager::PostSession(const std::string& key, const std::string& document) {
  RequestManager* rm = TheRequestManager();
  if (!rm) {
    engine::log::Error(std::string(LOG) + "no RequestManager under the services root; session " + key +
                       " is not sent");
    // The outbox does not exist until Start has created it, hence the test.
    if (_outbox) _outbox->Add(key, document);
    return;
  }
  const std::string url = GetUrlEmpty(SESSION_ACTION);
  if (!RequestManager::HasServer()) {
    rm->SendPost(url, document);  // sends nothing; says once why
    return;
  }
  // Kept before it leaves, removed once the server has it.
  if (_outbox) _outbox->Add(key, document);
  // Captures copies of the key and the shared outbox, not this object: the caller resets the
  // session right after posting, and the answer comes later. An empty answer means the post
  // failed; it is not repeated in this run.
  rm->SendPost(url, document, [outbox = _outbox, key](const std::optional<std::string>& answer) {
    if (!outbox) return;
    if (answer) {
      outbox->Remove(key);
    } else {
      engine::log::Warning(std::string(LOG) + "session " + key + " was not accepted by the services server; " +
                           (outbox->Persistent() ? "kept for the next start-up"
                                                 : "it is lost at the end of this run (the preferences are not saved)"));
    }
  });
}

// Sends one stored session and lets its answer trigger the next, so the backlog goes out one post
// at a time. Keys no longer in the outbox are skipped.
void AnalyticsManager::SendNextFromOutbox() {
  while (!_backlog.empty() && !_outbox->Contains(_backlog.front())) _backlog.erase(_backlog.begin());
  RequestManager* rm = TheRequestManager();
  if (_backlog.empty() || !rm || isQuitting) return;
  const std::string key = _backlog.front();
  // Taken off before sending, so a session is tried at most once per round whatever the answer.
  _backlog.erase(_backlog.begin());
  std::string document;
  for (const SessionOutbox::Entry& e : _outbox->Entries())
    if (e.key == key) document = e.document;
  engine::Ref<AnalyticsManager> self(this);
  rm->SendPost(GetUrlEmpty(SESSION_ACTION), document,
               [self, outbox = _outbox, key](const std::optional<std::string>& answer) {
                 if (answer) {
                   outbox->Remove(key);
                 } else {
                   // A refusal (4xx) is about this document: count it and go on with
                   // the others. No answer or a server error stops the round.
                   RequestManager* rm = TheRequestManager();
                   // Without a manager the status is 0, which counts as no answer and ends the
                   // round.
                   const long status = rm ? rm->DeliveringStatus() : 0;
                   // A 404 passes on to the refusal count below and the round continues; a 503 or
                   // a 0 stops it, since the remaining sessions would probably meet the same
                   // trouble.
                   if (status < 400 || status >= 500) {
                     engine::log::Warning(std::string(LOG) + "session " + key +
                                          " of an earlier run was not accepted again; kept for the next start-up");
                     if (self) self->_backlog.clear();
                     return;
                   }
                   if (!outbox->Refused(key))
                     engine::log::Warning(std::string(LOG) + "session " + key + " of an earlier run was refused (HTTP " +
                                          std::to_string(status) + "); kept for another try at the next start-up");
                 }
                 if (self) self->SendNextFromOutbox();
               });
}

// ---- levels and events ----

void AnalyticsManager::OnGameStarted(int level) {
  SessionData& s = GetSession();
  const double now = GameTime();
  // A level started while another is open closes the earlier one's playtime; that one keeps
  // "START" and stays counted in nb_start.
  if (_gameD && *_gameD < s.games.size()) s.games[*_gameD].playtime = static_cast<int>((now - _gamePlaytime) * 1000.0);
  GameData g;
  g.level = level;
  s.games.push_back(g);
  // An index, not a pointer, because a later push_back may move the elements.
  _gameD = s.games.size() - 1;
  _gamePlaytime = now;
  s.nb_start += 1;
  DebugSession();
}

void AnalyticsManager::OnGameFinished(bool win, float score) {
  // Ignored when no level is open, for example after a finish already counted or after SessionEnd
  // cleared the index.
  if (!_gameD) return;
  // _gameD is set only while a session is open, so this call does not create one, which would
  // clear the index used next.
  SessionData& s = GetSession();
  if (*_gameD >= s.games.size()) return;
  GameData& g = s.games[*_gameD];
  g.score = score;
  g.playtime = static_cast<int>((GameTime() - _gamePlaytime) * 1000.0);
  // The level moves from the unfinished count to a result: after one start and one win, nb_start
  // is back to 0 and nb_win is 1.
  s.nb_start -= 1;
  if (win) {
    g.status = "WIN";
    s.nb_win += 1;
  } else {
    g.status = "LOSE";
    s.nb_lose += 1;
  }
  _gameD.reset();
  DebugSession();
}

void AnalyticsManager::AddEvent(const std::string& key, int amount) {
  // A new key starts at 0 in the map, so the first call stores the amount itself.
  GetSession().events[key] += amount;
  DebugSession();
}

void AnalyticsManager::AddCustomEvent(int key, int amount) {
  if (key < 0 || key > 15) {
    engine::log::Warning(std::string(LOG) + "custom event " + std::to_string(key) + " refused (keys are 0 to 15)");
    return;
  }
  // Key 3 is counted under "custom_event_3", in the same map as the named events.
  AddEvent("custom_event_" + std::to_string(key), amount);
}

// ---- documents ----

std::string AnalyticsManager::GetAppJson() const { return Dump(ToJson(_appData)); }

std::string AnalyticsManager::GetSessionJson() const {
  // Gives the JSON literal null without a session, so the text still parses.
  return _appData.session ? Dump(ToJson(*_appData.session)) : "null";
}

void AnalyticsManager::DebugSession() const {
  // The test comes first so that the session is not serialised when debugging is off.
  if (SHOW_DEBUG) engine::log::Debug("DebugSession " + GetSessionJson());
}
