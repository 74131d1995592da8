/*
 * Starts the dependency check and leaves the rest to its callback, which switches collection on or
 * off by the consent stored at that moment.
 */
#include "services/analytics_sdk_manager.h"

#include "engine/core/log.h"
#include "engine/outside/analytics_sdk.h"
#include "engine/outside/outside_services.h"
#include "engine/scene/world.h"
#include "services/qv_data_manager.h"
#include "services/qv_manager.h"

void AnalyticsSdkManager::Start() {
  engine::Ref<AnalyticsSdkManager> self(this);
  GetWorld().GetSystem<engine::OutsideServices>().Analytics().CheckAndFixDependencies(
      [self](engine::DependencyStatus status) {
        // The check may complete after this manager is destroyed; the Ref then reads empty.
        if (!self) return;
        if (status != engine::DependencyStatus::Available)
          engine::log::Warning("[Morvane] AnalyticsSdkManager : the analytics SDK reports missing dependencies");
        // The player's refusal of analytics (consent dialog) is respected from the start.
        const QVDataManager* data = qvManager() ? qvManager()->dataManager() : nullptr;
        // Without a data manager no refusal can be read, so collection is enabled.
        self->GetWorld().GetSystem<engine::OutsideServices>().Analytics().SetAnalyticsCollectionEnabled(
            !data || data->GetGdprAnalytics());
      });
}
