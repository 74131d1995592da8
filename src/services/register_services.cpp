/*
 * Registers the components of the services layer with the engine's ComponentRegistry under their
 * names, each with its execution order and, where needed, its named fields. Some are registered
 * directly, others through helper functions for UI, sound, language, consent, settings and video.
 * One call does all the work, and later calls return at once.
 */
#include "services/register_services.h"

#include "engine/data/component_registry.h"
#include "engine/outside/video_player.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_registration.h"
#include "foundation/register_foundation.h"
#include "services/ab_testing_manager.h"
#include "services/ads.h"
#include "services/ads_manager.h"
#include "services/analytics_manager.h"
#include "services/analytics_sdk_manager.h"
#include "services/campaign_attribution_manager.h"
#include "services/gdpr_manager.h"
#include "services/i18n_manager.h"
#include "services/mmp_manager.h"
#include "services/qv_data_manager.h"
#include "services/qv_manager.h"
#include "services/register_settings.h"
#include "services/request_manager.h"
#include "services/social_manager.h"
#include "services/sound_manager.h"
#include "services/token_attribution_manager.h"
#include "services/utils_ads.h"

void RegisterServicesComponents() {
  // The flag lives for the whole process and is set before the work starts, so a repeated or
  // nested call registers nothing twice.
  static bool done = false;
  if (done) return;
  done = true;
  auto& r = engine::ComponentRegistry::Instance();
  // The root alone takes ORDER_SERVICES_ROOT; the other types registered directly here share
  // ORDER_SERVICES. Moving QVManager to the shared value would lose the guarantee that its
  // instance and configuration are ready first.
  r.Register<QVManager>("QVManager").Order(ORDER_SERVICES_ROOT);
  r.Register<QVDataManager>("QVDataManager").Order(ORDER_SERVICES);
  r.Register<ABTestingManager>("ABTestingManager").Order(ORDER_SERVICES);
  r.Register<AnalyticsManager>("AnalyticsManager").Order(ORDER_SERVICES);
  r.Register<AnalyticsSdkManager>("AnalyticsSdkManager").Order(ORDER_SERVICES);
  r.Register<SocialManager>("SocialManager").Order(ORDER_SERVICES);
  r.Register<TokenAttributionManager>("TokenAttributionManager").Order(ORDER_SERVICES);
  r.Register<CampaignAttributionManager>("CampaignAttributionManager").Order(ORDER_SERVICES);
  engine::RegisterUiComponents();  // the advertising overlay and banner backdrop are UI
  // Each Field call ties a quoted name to a member pointer. The two are separate, so renaming a
  // member does not change the name the registry holds.
  r.Register<AdsManager>("AdsManager")
      .Order(ORDER_SERVICES)
      .Field("iInterstitial", &AdsManager::iInterstitial)
      .Field("iLoader", &AdsManager::iLoader)
      .Field("iBanner", &AdsManager::iBanner)
      .Field("delayInterstitialOverride", &AdsManager::delayInterstitialOverride);
  RegisterSoundComponents();
  RegisterI18nComponents();
  RegisterGdprComponents();
  RegisterSettingComponents();
  r.Register<RequestManager>("RequestManager").Order(ORDER_SERVICES);
  // Registers the video player ahead of Ads, which has a `videoPlayer` field.
  engine::RegisterVideoPlayerComponent();
  r.Register<UtilsAds>("UtilsAds").Order(ORDER_SERVICES);
  r.Register<Ads>("Ads")
      .Order(ORDER_SERVICES)
      .Field("utilsAds", &Ads::utilsAds)
      .Field("videoPlayer", &Ads::videoPlayer)
      .Field("view", &Ads::view)
      .Field("nameGame", &Ads::nameGame)
      .Field("linkLabel", &Ads::linkLabel)
      .Field("button", &Ads::button);
  // Its two fields refer to the attribution managers, whose types are registered above.
  r.Register<MmpManager>("MmpManager")
      .Order(ORDER_SERVICES)
      .Field("tokenAttributionManager", &MmpManager::tokenAttributionManager)
      .Field("campaignAttributionManager", &MmpManager::campaignAttributionManager);
}
