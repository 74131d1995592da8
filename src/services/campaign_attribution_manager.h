#pragma once
// CampaignAttributionManager: adapter of attribution service B.
//
// Init() (once it has worked, later calls do nothing) obtains the SDK instance
// for API_KEY, connects it and asks for the deferred deep link, whose answer
// fills campaignData. Events and consent reach the service only once the
// instance exists. A resume from pause calls Init() again, so a start that
// failed (service unavailable) is retried.
#include <map>
#include <memory>
#include <string>

#include "services/analytics_data.h"
#include "services/mmp_base_manager.h"

namespace engine {
class CampaignAttributionSdk;
struct AdRevenue;
}  // namespace engine

class CampaignAttributionManager : public MmpBaseManager {
 public:
  // Deferred-link answer; empty until the service answers.
  CampaignData campaignData;

  // Attribution service B's API key: the configuration's API_KEY setting.
  static const std::string& API_KEY();

  void Init() override;
  void SendEvent(const std::string& eventName) override;
  void SetConsent(bool consent) override;
  bool IsStarted() const { return static_cast<bool>(_campaignSdk); }

  // Copies the answer's values into campaignData; absent keys leave their members as they are.
  void DeferredDeeplinkCallback(const std::map<std::string, std::string>& data);
  // Forwards one paid ad impression (the advertising manager's revenue event).
  void OnAdRevenuePaid(const engine::AdRevenue& revenue);

  // Ad-count buckets of the stored interstitial and rewarded counts.
  int GetInters() const;
  int GetRewards() const;

 protected:
  void OnApplicationPause(bool paused) override;
  // Nothing at destruction (no quit-aware hook).
  void OnDestroy() override {}

 private:
  std::shared_ptr<engine::CampaignAttributionSdk> _campaignSdk;
};
