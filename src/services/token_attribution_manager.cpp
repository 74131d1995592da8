/*
 * Init builds a configuration from the app token and hands it to the attribution service, whose
 * outcome comes back through a callback that only logs a refusal. An empty token ends Init before
 * the service is touched.
 */
#include "services/token_attribution_manager.h"

#include "engine/core/log.h"
#include "engine/outside/attribution_service.h"
#include "engine/outside/outside_services.h"
#include "engine/scene/world.h"
#include "services/qv_config.h"

void TokenAttributionManager::Init() {
  const std::string& token = Config().MmpTokenAttributionAppToken;
  if (token.empty()) {
    engine::log::Warning(
        "[Morvane] TokenAttributionManager : MmpTokenAttribution is on but no app token is set "
        "(MmpTokenAttributionAppToken or DINOHERD_APP_TOKEN); the service is not started");
    return;
  }
  engine::TokenAttributionConfig config;
  config.appToken = token;
  config.environment = engine::AttributionEnvironment::Production;
  config.logLevel = engine::AttributionLogLevel::Suppress;
  // The callback captures nothing, so it does not depend on this manager when the answer comes.
  GetWorld().GetSystem<engine::OutsideServices>().TokenAttribution().Start(config, [](bool started) {
    if (!started) engine::log::Warning("[Morvane] TokenAttributionManager : the service refused to start");
  });
}
