#include "services/register_services.h"

#include "engine/data/component_registry.h"
#include "foundation/register_foundation.h"
#include "services/ab_testing_manager.h"
#include "services/analytics_manager.h"
#include "services/analytics_sdk_manager.h"
#include "services/campaign_attribution_manager.h"
#include "services/mmp_manager.h"
#include "services/qv_data_manager.h"
#include "services/qv_manager.h"
#include "services/social_manager.h"
#include "services/sound_manager.h"
#include "services/token_attribution_manager.h"

void RegisterServicesComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  auto& r = engine::ComponentRegistry::Instance();
  r.Register<QVManager>("QVManager").Order(ORDER_SERVICES_ROOT);
  r.Register<QVDataManager>("QVDataManager").Order(ORDER_SERVICES);
  r.Register<ABTestingManager>("ABTestingManager").Order(ORDER_SERVICES);
  r.Register<AnalyticsManager>("AnalyticsManager").Order(ORDER_SERVICES);
  r.Register<AnalyticsSdkManager>("AnalyticsSdkManager").Order(ORDER_SERVICES);
  r.Register<SocialManager>("SocialManager").Order(ORDER_SERVICES);
  r.Register<TokenAttributionManager>("TokenAttributionManager").Order(ORDER_SERVICES);
  r.Register<CampaignAttributionManager>("CampaignAttributionManager").Order(ORDER_SERVICES);
  RegisterSoundComponents();
  r.Register<MmpManager>("MmpManager")
      .Order(ORDER_SERVICES)
      .Field("tokenAttributionManager", &MmpManager::tokenAttributionManager)
      .Field("campaignAttributionManager", &MmpManager::campaignAttributionManager);
}
