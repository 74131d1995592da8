/*
 * Matches one screen's active state to the device's reachability on each CheckInternet call, after
 * Awake has hidden it.
 */
#include "services/no_internet_manager.h"

#include "engine/core/log.h"
#include "engine/outside/device_facts.h"
#include "engine/outside/outside_services.h"
#include "engine/scene/world.h"
#include "services/qv_data_manager.h"
#include "services/qv_manager.h"

void NoInternetManager::Awake() {
  BaseManager::Awake();
  if (!canvas) {
    engine::log::Error("[Morvane] NoInternetManager : no screen set (field canvas) on '" + Owner().Name() +
                       "'; the player is never told that the device is offline");
    return;
  }
  canvas->SetActive(false);
}

void NoInternetManager::CheckInternet() {
  if (!canvas) return;
  const bool offline = GetWorld().GetSystem<engine::OutsideServices>().Device().InternetReachability() ==
                       engine::NetworkReachability::NotReachable;
  QVManager* qv = qvManager();
  QVDataManager* data = qv ? qv->dataManager() : nullptr;
  // Without the data store the answer it would give (always true) stands.
  const bool adsShow = data ? data->GetAdsShow() : true;
  // Both conditions must hold: offline with GetAdsShow() false keeps the screen hidden.
  const bool show = offline && adsShow;
  // This runs every frame, so SetActive is called only when the state differs; ten offline frames
  // in a row activate the screen once.
  if (canvas->ActiveSelf() != show) canvas->SetActive(show);
}
