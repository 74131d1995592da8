/*
 * Drives attribution service B through one shared SDK instance, which stays null until Init()
 * succeeds and gates the outgoing calls. The service's deferred-link answer arrives later through
 * a callback and is copied into campaignData. Two further methods turn stored ad counts into small
 * bucket numbers.
 */
#include "services/campaign_attribution_manager.h"

#include <algorithm>
#include <cctype>

#include "engine/core/log.h"
#include "engine/outside/attribution_service.h"
#include "engine/outside/outside_services.h"
#include "engine/scene/world.h"
#include "services/qv_config.h"
#include "services/qv_data_manager.h"
#include "services/qv_manager.h"

namespace {

// Ignores case, so "True" and "TRUE" count as true; other texts, "1" included, are false.
bool IsTrue(std::string value) {
  std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
  return value == "true";
}

}  // namespace

const std::string& CampaignAttributionManager::API_KEY() { return Config().API_KEY; }

void CampaignAttributionManager::Init() {
  if (_campaignSdk) return;
  std::string error;
  auto& service = GetWorld().GetSystem<engine::OutsideServices>().CampaignAttribution();
  std::shared_ptr<engine::CampaignAttributionSdk> sdk = service.GetInstance(API_KEY(), error);
  if (!sdk) {
    engine::log::Warning("[Morvane] CampaignAttributionManager : service not started: " + error +
                         (API_KEY().empty() ? " (set API_KEY or DINOHERD_API_KEY)" : ""));
    return;
  }
  // Stored only after GetInstance succeeded: a failed start leaves the pointer null, which is what
  // lets a later Init() try again.
  _campaignSdk = sdk;
  sdk->Connect();
  // The answer may come after this component is destroyed, so the callback holds a Ref and checks
  // it first.
  engine::Ref<CampaignAttributionManager> self(this);
  sdk->RequestDeferredDeeplink([self](const engine::DeferredLinkData& data) {
    if (self) self->DeferredDeeplinkCallback(data);
  });
}

void CampaignAttributionManager::SendEvent(const std::string& eventName) {
  if (_campaignSdk) _campaignSdk->SendEvent(eventName);
}

void CampaignAttributionManager::SetConsent(bool consent) {
  if (!_campaignSdk) return;
  if (consent) {
    _campaignSdk->OptIn();
  } else {
    _campaignSdk->OptOut();
  }
}

void CampaignAttributionManager::OnAdRevenuePaid(const engine::AdRevenue& revenue) {
  if (_campaignSdk) _campaignSdk->TrackAdRevenue(revenue);
}

void CampaignAttributionManager::DeferredDeeplinkCallback(const std::map<std::string, std::string>& data) {
  // Set for an empty answer too: it tells that the service answered, not that it found a campaign.
  campaignData.is_init = true;
  // Pairs each answer key with the text member it fills, so another text value needs only another
  // row. The two flags are handled below because their texts must be turned into booleans.
  const std::pair<const char*, std::string CampaignData::*> texts[] = {
      {"advertising_id", &CampaignData::advertising_id},
      {"ad_network", &CampaignData::ad_network},
      {"campaign_id", &CampaignData::campaign_id},
      {"campaign_name", &CampaignData::campaign_name},
      {"site_id", &CampaignData::site_id},
      {"referrer", &CampaignData::referrer},
      {"deferred_deeplink_url", &CampaignData::deferred_deeplink_url},
  };
  for (const auto& [key, member] : texts)
    if (auto it = data.find(key); it != data.end()) campaignData.*member = it->second;
  if (auto it = data.find(engine::CampaignAttributionService::CLICKED_LINK_KEY); it != data.end())
    campaignData.clicked_campaign_link = IsTrue(it->second);
  if (auto it = data.find("is_first_session"); it != data.end()) campaignData.is_first_session = IsTrue(it->second);
}

void CampaignAttributionManager::OnApplicationPause(bool paused) {
  // Only an adapter MmpManager has started (its object is active) retries.
  if (!paused && Owner().ActiveInHierarchy()) Init();
}

int CampaignAttributionManager::GetInters() const {
  // Thresholds are tested from the highest down, so the first match is the right bucket: 12
  // interstitials fail 15, pass 10 and give 3. Without a data manager the count is 0, bucket 0.
  QVManager* qv = qvManager();
  const int n = qv && qv->dataManager() ? qv->dataManager()->GetInterstitialsNb() : 0;
  if (n >= 50) return 7;
  if (n >= 25) return 6;
  if (n >= 20) return 5;
  if (n >= 15) return 4;
  if (n >= 10) return 3;
  if (n >= 5) return 2;
  if (n >= 1) return 1;
  return 0;
}

int CampaignAttributionManager::GetRewards() const {
  QVManager* qv = qvManager();
  const int r = qv && qv->dataManager() ? qv->dataManager()->GetRewardedsNb() : 0;
  // Results are multiples of 8 while GetInters() stays within 0 to 7, so a sum of both would still
  // tell them apart: 4 rewarded ads and 12 interstitials give 24 + 3 = 27.
  if (r >= 20) return 56;
  if (r >= 15) return 48;
  if (r >= 10) return 40;
  if (r >= 5) return 32;
  if (r >= 3) return 24;
  if (r >= 2) return 16;
  if (r >= 1) return 8;
  return 0;
}
