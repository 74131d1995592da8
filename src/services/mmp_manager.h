#pragma once
// MmpManager: the attribution services switched on in the configuration.
//
// Its creation step keeps adapter A (MmpTokenAttribution) and then adapter B
// (MmpCampaignAttribution). Init() — called by the advertising manager when at
// least one ad unit is configured — activates each kept adapter's object,
// starts it, and raises OnMmpsInit. SendEvent and SetConsent go to every kept
// adapter in that order, started or not (adapter B drops events until started).
//
// Init() starts the services once: a second call is ignored, so the milestone
// listeners on OnMmpsInit never send their events twice.
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "services/base_manager.h"

class MmpBaseManager;
class TokenAttributionManager;
class CampaignAttributionManager;

class MmpManager : public BaseManager {
 public:
  // Raised once, at the end of Init().
  engine::Event<> OnMmpsInit;
  // The adapters, set in the template (their objects start inactive).
  engine::Ref<TokenAttributionManager> tokenAttributionManager;
  engine::Ref<CampaignAttributionManager> campaignAttributionManager;

  void Init();
  bool IsStarted() const { return _started; }
  void SendEvent(const std::string& eventName);
  void SetConsent(bool consent);

 protected:
  void Awake() override;

 private:
  // Fills _mmps from the configuration (once; Init may come before this
  // component's own creation step when the caller is earlier in the tree).
  void CollectAdapters();

  std::vector<engine::Ref<MmpBaseManager>> _mmps;
  bool _collected = false;
  bool _started = false;
};
