/*
 * Forwards attribution calls to the adapters that the configuration switches on. Awake or Init,
 * whichever runs first, has CollectAdapters build _mmps. Init then starts the adapters, while
 * SendEvent and SetConsent walk the same list and reach nobody before it is built.
 */
#include "services/mmp_manager.h"

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "services/campaign_attribution_manager.h"
#include "services/qv_config.h"
#include "services/token_attribution_manager.h"

void MmpManager::Awake() {
  BaseManager::Awake();
  CollectAdapters();
}

void MmpManager::CollectAdapters() {
  if (_collected) return;
  _collected = true;
  const QVConfig& config = Config();
  if (config.MmpTokenAttribution) {
    if (tokenAttributionManager) {
      _mmps.emplace_back(tokenAttributionManager.Get());
    } else {
      engine::log::Error("[Morvane] MmpManager : MmpTokenAttribution is on but no TokenAttributionManager is set");
    }
  }
  if (config.MmpCampaignAttribution) {
    if (campaignAttributionManager) {
      _mmps.emplace_back(campaignAttributionManager.Get());
    } else {
      engine::log::Error(
          "[Morvane] MmpManager : MmpCampaignAttribution is on but no CampaignAttributionManager is set");
    }
  }
}

void MmpManager::Init() {
  if (_started) {
    engine::log::Debug("[Morvane] MmpManager : attribution services already started");
    return;
  }
  // Set before the loop, so an Init call made from an adapter's hook returns at once instead of
  // starting everything again.
  _started = true;
  CollectAdapters();
  // The loop walks a copy, so a hook that leads to a change of _mmps cannot invalidate the
  // iteration.
  const auto adapters = _mmps;  // starting an adapter runs its hooks
  for (const auto& ref : adapters) {
    MmpBaseManager* adapter = ref.Get();
    if (!adapter) continue;
    adapter->Owner().SetActive(true);
    // Activation may have ended the adapter, hence this second check.
    if (adapter->IsAlive()) adapter->Init();
  }
  OnMmpsInit.Invoke();
}

void MmpManager::SendEvent(const std::string& eventName) {
  const auto adapters = _mmps;
  for (const auto& ref : adapters)
    if (MmpBaseManager* adapter = ref.Get()) adapter->SendEvent(eventName);
}

void MmpManager::SetConsent(bool consent) {
  const auto adapters = _mmps;
  for (const auto& ref : adapters)
    if (MmpBaseManager* adapter = ref.Get()) adapter->SetConsent(consent);
}
