#pragma once
// The two attribution services.
//
// Service A is started with an app token and receives nothing afterwards.
// Service B hands out one SDK instance per API key; an instance connects,
// answers the deferred deep link (campaign data of the install, as a dictionary
// of strings), takes named events, consent and ad revenue.
//
// Keys and tokens are secrets: nothing here writes them to the log.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class OutsideServices;

// ---- service A ----

enum class AttributionEnvironment { Sandbox, Production };
enum class AttributionLogLevel { Verbose, Info, Warning, Error, Suppress };

struct TokenAttributionConfig {
  std::string appToken;
  AttributionEnvironment environment = AttributionEnvironment::Production;
  AttributionLogLevel logLevel = AttributionLogLevel::Suppress;
};

class TokenAttributionService {
 public:
  virtual ~TokenAttributionService() = default;
  // Starts the service; `done(started)` arrives on a later frame. An empty
  // token or a service failure answers false.
  virtual void Start(const TokenAttributionConfig& config, std::function<void(bool started)> done) = 0;
  virtual bool IsStarted() const = 0;
};

class LocalTokenAttribution final : public TokenAttributionService {
 public:
  explicit LocalTokenAttribution(OutsideServices& outside) : _outside(&outside) {}
  void Start(const TokenAttributionConfig& config, std::function<void(bool started)> done) override;
  bool IsStarted() const override { return *_started; }

  // ---- for tests ----
  const std::vector<TokenAttributionConfig>& StartRequests() const { return _requests; }
  void SetFailing(bool failing) { _failing = failing; }
  void SetLatency(float seconds) { _latency = seconds; }

 private:
  OutsideServices* _outside;
  std::vector<TokenAttributionConfig> _requests;
  // Shared with pending answers, which may outlive a replaced service.
  std::shared_ptr<bool> _started = std::make_shared<bool>(false);
  bool _failing = false;
  float _latency = 0.0f;
};

// ---- service B ----

// One paid ad impression, as the ad-mediation service reports it.
struct AdRevenue {
  std::string source;    // the ad-mediation platform
  double revenue = 0.0;  // in `currency`
  std::string currency = "USD";
  std::string network, adUnit, placement;
};

using DeferredLinkData = std::map<std::string, std::string>;

class CampaignAttributionSdk {
 public:
  virtual ~CampaignAttributionSdk() = default;
  virtual void Connect() = 0;
  virtual bool IsConnected() const = 0;
  // Answers on a later frame; an install without campaign gets an empty dictionary.
  virtual void RequestDeferredDeeplink(std::function<void(const DeferredLinkData&)> answer) = 0;
  virtual void SendEvent(const std::string& name) = 0;
  virtual void OptIn() = 0;
  virtual void OptOut() = 0;
  virtual void TrackAdRevenue(const AdRevenue& revenue) = 0;
};

class CampaignAttributionService {
 public:
  // Key of the deferred-link answer carrying whether the player clicked a campaign link.
  static constexpr const char* CLICKED_LINK_KEY = "clicked_link";

  virtual ~CampaignAttributionService() = default;
  // The SDK instance for `apiKey` (the same one on every call with that key), or
  // null with `error` set when the key is refused or the service is unavailable.
  virtual std::shared_ptr<CampaignAttributionSdk> GetInstance(const std::string& apiKey, std::string& error) = 0;
};

// Local stand-in. The deferred-link answer comes from SetDeferredLinkAnswer, else
// from the data file "Outside/CampaignDeferredLink" (a JSON object of strings;
// missing: an install without campaign).
class LocalCampaignAttribution final : public CampaignAttributionService {
 public:
  static constexpr const char* DEFERRED_LINK_RESOURCE = "Outside/CampaignDeferredLink";

  explicit LocalCampaignAttribution(OutsideServices& outside) : _outside(&outside) {}
  std::shared_ptr<CampaignAttributionSdk> GetInstance(const std::string& apiKey, std::string& error) override;

  // API keys the service accepts: 32 capital letters and digits.
  static bool IsValidApiKey(const std::string& key);

  // ---- for tests ----
  // What the service received, shared with its instances (which may outlive it).
  struct Journal {
    int instancesCreated = 0;
    int connects = 0;
    int deferredLinkRequests = 0;
    std::vector<std::string> events;    // accepted from connected instances, in order
    std::vector<std::string> rejected;  // sent to an instance that was not connected
    std::vector<bool> consent;          // true: opted in, false: opted out
    std::vector<AdRevenue> revenues;
  };
  const Journal& Received() const { return _state->journal; }
  // Whether any instance has connected.
  bool Connected() const;
  void SetDeferredLinkAnswer(DeferredLinkData data) { _state->answer = std::move(data), _state->hasAnswer = true; }
  // While failing, GetInstance refuses every key.
  void SetFailing(bool failing) { _failing = failing; }
  void SetLatency(float seconds) { _state->latency = seconds; }

 private:
  class Instance;
  // Shared with the instances, which may outlive a replaced service.
  struct State {
    Journal journal;
    DeferredLinkData answer;
    bool hasAnswer = false;
    float latency = 0.0f;
  };

  OutsideServices* _outside;
  std::shared_ptr<State> _state = std::make_shared<State>();
  std::map<std::string, std::shared_ptr<Instance>> _instances;
  bool _failing = false;
};

}  // namespace engine
