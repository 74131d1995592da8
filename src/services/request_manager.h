#pragma once
// RequestManager: the services layer's client of the publisher's services server.
//
// It builds the server's URLs, sends GET and POST requests through the engine's
// HTTP client (which never blocks a frame) and delivers the answers on the main
// loop: every frame it looks at its tracked requests in the order they were
// sent and hands over the first finished one only, so at most one callback runs
// per frame and a burst of answers is spread over several frames. A request
// sent without a callback is not tracked; its answer is dropped.
//
// Addresses: URL_PROD (or URL_DEV when DEV_MODE is on and the caller did not ask
// for production), then VERSION, "/" and the path. Both are settings of the
// configuration and empty on a fresh install: then nothing is ever sent, one
// line says so, and a callback receives "none" on a later frame as for any
// failed request. Query values are percent-encoded, so a value (a game key, an
// A/B sample, a device id) can never change the structure of the URL.
//
// Log lines "[Morvane - Request]..." are written only when the configuration's
// Requests log category is on.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/base_manager.h"

namespace engine {
class HttpRequest;
}

class RequestManager : public BaseManager {
 public:
  enum class e_Platforms { None = 0, Ios = 1, Android = 2 };

  // The answer text, or none when the request failed (network or HTTP error,
  // no server address).
  using OnComplete = std::function<void(const std::optional<std::string>&)>;

  static constexpr int VERSION = 6;
  static constexpr const char* LOG_PREFIX = "[Morvane - Request]";
  // Seconds a quitting game waits, at most, for its last requests to finish.
  static constexpr float QUIT_GRACE_SECONDS = 2.0f;
  // Use URL_DEV instead of URL_PROD. Process-wide; off by default.
  static inline bool DEV_MODE = false;

  // The configured base addresses (each ends with "/v"; empty: not configured).
  static const std::string& URL_PROD();
  static const std::string& URL_DEV();

  // URL_PROD + VERSION + "/" + path; with URL_DEV when DEV_MODE && !prod.
  // Empty when that base address is not configured.
  static std::string GetUrlEmptyStatic(const std::string& path, bool prod);
  std::string GetUrlEmpty(const std::string& path) const { return GetUrlEmptyStatic(path, false); }
  // GetUrlEmpty(path) + "?" + the common pairs, in this order and each value
  // percent-encoded: "&game_key=", "&game_version=", "&game_ab_testing=",
  // "&device_platform=2", "&device_key=", "&device_advertising_id="; then
  // `gets` as it comes (its builder encodes its own values).
  std::string GetUrl(const std::string& path, const std::string& gets) const;

  // Starts a GET of `uri`. `action` (optional) gets the answer on a later frame.
  void SendGet(const std::string& uri, OnComplete action = nullptr);
  // Starts a POST of `data` (UTF-8) with "Content-Type: application/json".
  void SendPost(const std::string& uri, const std::string& data, OnComplete action = nullptr);

  // At quit, when no frame follows: waits up to `maxSeconds` for the tracked and
  // untracked requests in flight, then delivers every finished answer, in order.
  void FlushAtQuit(float maxSeconds = QUIT_GRACE_SECONDS);
  // HTTP status of the answer whose callback is running (0 when none came:
  // network error, no server); lets a caller tell a refusal from an outage.
  long DeliveringStatus() const { return _delivering; }
  // Tracked requests whose callback has not run yet.
  size_t PendingCount() const { return _requests.size(); }
  // A base address is configured (URL_DEV in DEV_MODE, else URL_PROD).
  static bool HasServer();

  e_Platforms GetPlatform() const { return e_Platforms::Android; }
  int GetDevicePlatform() const { return static_cast<int>(GetPlatform()); }
  // The advertising id last stored (QVDataManager); empty when none.
  std::string GetAdvertisingId() const;
  std::string GetDeviceAdvertisingId() const { return GetAdvertisingId(); }
  std::string GetGameKey() const;
  std::string GetGameVersion() const;
  std::string GetGameAbTesting() const;
  std::string GetDeviceKey() const;

  // LOG_PREFIX immediately followed by `message`, when the Requests category is on.
  static void DebugLog(const std::string& message);

 protected:
  // Start-up: asks the platform for the advertising id and stores a non-empty one.
  void Start() override;
  // Delivers at most one finished request.
  void Update() override;

 private:
  struct Pending {
    std::shared_ptr<const engine::HttpRequest> request;
    OnComplete action;
    std::string url;  // also for requests never sent (no server address)
  };

  // The request to give a callback, or null when nothing may be sent.
  std::shared_ptr<const engine::HttpRequest> Send(bool post, const std::string& uri, const std::string& data);
  void Track(std::shared_ptr<const engine::HttpRequest> request, const std::string& uri, OnComplete action);
  void Deliver(Pending p);

  std::vector<Pending> _requests;  // in sending order
  bool _noServerTold = false;      // the missing address is said once per run
  long _delivering = 0;
};
