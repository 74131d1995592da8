/*
 * Plays the part of a campaign attribution service on this machine: it hands out one connection
 * object per API key and records in a shared journal what those objects receive. An Instance has
 * to be connected before its events and revenue are accepted and before a deferred link request
 * can yield data. That data is either an answer set in the shared state or the content of a JSON
 * resource, and it travels back through OutsideServices::Post after the state's latency.
 */
#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/data/json_text.h"
#include "engine/data/resources.h"
#include "engine/outside/attribution_service.h"
#include "engine/outside/outside_services.h"

namespace engine {

namespace {

// The answer file: a JSON object whose members are strings (booleans are taken
// as "true" / "false"); anything else is reported and left out.
DeferredLinkData LoadAnswerFile(World& world, const std::string& resource) {
  auto& res = world.GetSystem<Resources>();
  const std::optional<std::string> text = res.LoadText(resource);
  if (!text) return {};  // an organic install
  const std::string where = (res.Root() / (resource + ".json")).string();
  std::string error;
  // When ParseJsonText gives no value, a null JSON takes its place, so unparsable text ends in the
  // same error and empty answer as a wrong top-level type.
  const nlohmann::json j = ParseJsonText(*text, where, error).value_or(nlohmann::json());
  if (!j.is_object()) {
    log::Error("Campaign attribution: " + where + ": expected a JSON object of strings; answering no campaign");
    return {};
  }
  DeferredLinkData data;
  for (const auto& [key, value] : j.items()) {
    if (value.is_string()) {
      data[key] = value.get<std::string>();
    } else if (value.is_boolean()) {
      data[key] = value.get<bool>() ? "true" : "false";
    } else {
      log::Error("Campaign attribution: " + where + ": /" + key + ": expected a string; left out");
    }
  }
  return data;
}

}  // namespace

class LocalCampaignAttribution::Instance final : public CampaignAttributionSdk {
 public:
  Instance(OutsideServices& outside, std::shared_ptr<State> state) : _outside(&outside), _state(std::move(state)) {}

  void Connect() override {
    ++_state->journal.connects;
    _connected = true;
  }
  bool IsConnected() const override { return _connected; }

  void RequestDeferredDeeplink(std::function<void(const DeferredLinkData&)> answer) override {
    ++_state->journal.deferredLinkRequests;
    DeferredLinkData data;
    // The data is settled at request time, so connecting while the answer is pending does not
    // change it. Without a connection it stays empty, and the callback is still posted.
    if (_connected) data = _state->hasAnswer ? _state->answer : LoadAnswerFile(_outside->GetWorld(), DEFERRED_LINK_RESOURCE);
    _outside->Post(_state->latency, [answer = std::move(answer), data = std::move(data)] {
      if (answer) answer(data);
    });
  }

  void SendEvent(const std::string& name) override {
    (_connected ? _state->journal.events : _state->journal.rejected).push_back(name);
  }
  void OptIn() override { _state->journal.consent.push_back(true); }
  void OptOut() override { _state->journal.consent.push_back(false); }
  void TrackAdRevenue(const AdRevenue& revenue) override {
    // Revenue reported before Connect leaves no trace, unlike an early event, which is kept in the
    // rejected list.
    if (_connected) _state->journal.revenues.push_back(revenue);
  }

 private:
  OutsideServices* _outside;
  std::shared_ptr<State> _state;
  bool _connected = false;
};

bool LocalCampaignAttribution::IsValidApiKey(const std::string& key) {
  return key.size() == 32 && std::all_of(key.begin(), key.end(), [](char c) {
           return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'Z');
         });
}

std::shared_ptr<CampaignAttributionSdk> LocalCampaignAttribution::GetInstance(const std::string& apiKey,
                                                                              std::string& error) {
  if (_failing) return error = "the service is unavailable", nullptr;
  if (apiKey.empty()) return error = "no API key", nullptr;
  if (!IsValidApiKey(apiKey)) return error = "the API key is not 32 capital letters and digits", nullptr;
  // A new key gets an empty slot that is filled just below; a known key gets its existing object
  // back, connection flag included. The checks above come first so that a refused key leaves no
  // empty slot, which Connected() would dereference.
  auto& slot = _instances[apiKey];
  if (!slot) {
    slot = std::make_shared<Instance>(*_outside, _state);
    ++_state->journal.instancesCreated;
  }
  return slot;
}

bool LocalCampaignAttribution::Connected() const {
  return std::any_of(_instances.begin(), _instances.end(), [](const auto& kv) { return kv.second->IsConnected(); });
}

}  // namespace engine
