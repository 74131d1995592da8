/*
 * Builds the services server's URLs, starts GET and POST requests through the engine's HTTP system
 * and hands the answers to callbacks. SendGet and SendPost pass what Send returns to Track, which
 * queues it in _requests when there is a callback; Update later takes out one finished entry and
 * gives it to Deliver. A request that was not sent travels the same path as a null pointer, so
 * callers have one failure case to handle. FlushAtQuit does the delivering when no frame follows.
 */
#include "services/request_manager.h"

#include "engine/core/log.h"
#include "engine/net/http_client.h"
#include "engine/outside/device_facts.h"
#include "engine/outside/outside_services.h"
#include "engine/scene/world.h"
#include "services/ab_testing_manager.h"
#include "services/qv_config.h"
#include "services/qv_data_manager.h"
#include "services/qv_log_categories.h"
#include "services/qv_manager.h"

namespace {

// Type name of the request object in the error line.
constexpr const char* REQUEST_TYPE = "HttpRequest";
constexpr const char* NO_SERVER = "no services server address configured";

}  // namespace

const std::string& RequestManager::URL_PROD() { return Config().URL_PROD; }
const std::string& RequestManager::URL_DEV() { return Config().URL_DEV; }

bool RequestManager::HasServer() { return !(DEV_MODE ? URL_DEV() : URL_PROD()).empty(); }

std::string RequestManager::GetUrlEmptyStatic(const std::string& path, bool prod) {
  // `prod` wins over DEV_MODE. The base ends with "/v", so VERSION 6 and the path "session" give a
  // URL ending in "/v6/session".
  const std::string& base = DEV_MODE && !prod ? URL_DEV() : URL_PROD();
  if (base.empty()) return "";
  return base + std::to_string(VERSION) + "/" + path;
}

std::string RequestManager::GetUrl(const std::string& path, const std::string& gets) const {
  using engine::UrlEncode;
  std::string url = GetUrlEmpty(path);
  // Each pair brings its own "&", so the query opens with "?&game_key=" and `gets` has to start
  // with "&" too. With no base address the result has a query but no scheme, and Send turns it
  // down.
  url += "?";
  url += "&game_key=" + UrlEncode(GetGameKey());
  url += "&game_version=" + UrlEncode(GetGameVersion());
  url += "&game_ab_testing=" + UrlEncode(GetGameAbTesting());
  url += "&device_platform=" + std::to_string(GetDevicePlatform());
  url += "&device_key=" + UrlEncode(GetDeviceKey());
  url += "&device_advertising_id=" + UrlEncode(GetAdvertisingId());
  url += gets;
  return url;
}

std::shared_ptr<const engine::HttpRequest> RequestManager::Send(bool post, const std::string& uri,
                                                                const std::string& data) {
  // Without a base address the URL has no scheme: nothing leaves the machine.
  if (!HasServer() || !engine::IsHttpAddress(uri)) {
    if (!HasServer()) {
      if (!_noServerTold) {
        _noServerTold = true;
        engine::log::Info(std::string("[Morvane] RequestManager : ") + NO_SERVER +
                          " (URL_PROD); the services layer sends no requests");
      }
    } else {
      engine::log::Warning("[Morvane] RequestManager : not an http or https address, not sent: " + engine::UrlForLog(uri));
    }
    // Null still reaches Track, so the callback runs later with no text instead of inside the
    // SendGet or SendPost call.
    return nullptr;
  }
  engine::HttpSystem& http = GetWorld().GetSystem<engine::HttpSystem>();
  if (post) return http.Post(uri, data, {{"Content-Type", "application/json"}});
  return http.Get(uri);
}

void RequestManager::Track(std::shared_ptr<const engine::HttpRequest> request, const std::string& uri,
                           OnComplete action) {
  if (!action) return;
  _requests.push_back({std::move(request), std::move(action), uri});
}

void RequestManager::SendGet(const std::string& uri, OnComplete action) {
  Track(Send(false, uri, ""), uri, std::move(action));
  DebugLog("[GET] " + uri);
}

void RequestManager::SendPost(const std::string& uri, const std::string& data, OnComplete action) {
  Track(Send(true, uri, data), uri, std::move(action));
  DebugLog("[POST] " + uri + " = " + data);
}

void RequestManager::Deliver(Pending p) {
  const engine::HttpRequest* r = p.request.get();
  // The status is set before the callback runs, so DeliveringStatus() can answer inside it; Reset
  // puts it back to 0 on every way out, an exception included. `p` is held by value, which keeps
  // the request alive while `r` is used.
  _delivering = r ? r->StatusCode() : 0;
  struct Reset {
    long& v;
    ~Reset() { v = 0; }
  } reset{_delivering};
  if (!r || r->State() != engine::HttpState::Done) {
    p.action(std::nullopt);
    DebugLog(std::string("[") + REQUEST_TYPE + "][ERROR] " + p.url + " " + (r ? r->Error() : NO_SERVER));
  } else {
    p.action(r->Text());
  }
}

void RequestManager::Update() {
  for (size_t i = 0; i < _requests.size(); ++i) {
    const auto& r = _requests[i].request;
    // An unfinished request is passed over, not waited for: with A running and B and C done, this
    // frame delivers B and the next one C if A is still running. A null request counts as
    // finished.
    if (r && !r->IsDone()) continue;
    // Out of the list before the callback runs: it may send new requests.
    Pending p = std::move(_requests[i]);
    _requests.erase(_requests.begin() + static_cast<long>(i));
    Deliver(std::move(p));
    return;
  }
}

void RequestManager::FlushAtQuit(float maxSeconds) {
  engine::HttpSystem& http = GetWorld().GetSystem<engine::HttpSystem>();
  if (http.Client().InFlight() > 0 && !http.Client().Drain(maxSeconds))
    engine::log::Warning("[Morvane] RequestManager : " + std::to_string(http.Client().InFlight()) +
                         " request(s) still unanswered at quit after " + std::to_string(maxSeconds) +
                         " s; abandoned");
  // Finished entries move to their own list before any callback runs, because a callback may send
  // again and so append to _requests, which must not change during erase_if. Unfinished entries
  // stay behind.
  std::vector<Pending> finished;
  std::erase_if(_requests, [&](Pending& p) {
    if (p.request && !p.request->IsDone()) return false;
    finished.push_back(std::move(p));
    return true;
  });
  for (Pending& p : finished) Deliver(std::move(p));
}

std::string RequestManager::GetAdvertisingId() const {
  QVManager* qv = qvManager();
  QVDataManager* data = qv ? qv->dataManager() : nullptr;
  return data ? data->GetAdvertisingId() : "";
}

std::string RequestManager::GetGameKey() const { return Config().gameQvId; }

std::string RequestManager::GetGameVersion() const {
  return GetWorld().GetSystem<engine::OutsideServices>().Device().ApplicationVersion();
}

std::string RequestManager::GetGameAbTesting() const {
  QVManager* qv = qvManager();
  ABTestingManager* ab = qv ? qv->abTestingManager() : nullptr;
  return ab ? ab->GetPlayerSample() : "";
}

std::string RequestManager::GetDeviceKey() const {
  return GetWorld().GetSystem<engine::OutsideServices>().Device().DeviceUniqueIdentifier();
}

void RequestManager::DebugLog(const std::string& message) {
  if (IsLogCategoryOn(Requests)) engine::log::Info(LOG_PREFIX + message);
}

void RequestManager::Start() {
  engine::Ref<RequestManager> self(this);
  GetWorld().GetSystem<engine::OutsideServices>().Device().RequestAdvertisingIdentifier(
      [self](const engine::AdvertisingIdAnswer& answer) {
        // An empty id is ignored, so it does not overwrite the one already stored. The Ref is
        // tested first because the answer may come after the component is gone.
        if (!self || answer.id.empty()) return;
        QVManager* qv = self->qvManager();
        if (QVDataManager* data = qv ? qv->dataManager() : nullptr) data->SetAdvertisingId(answer.id);
      });
}
