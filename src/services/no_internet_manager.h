#pragma once
// NoInternetManager: a blocking screen shown on the home menu while the device
// is offline.
//
// The home menu calls CheckInternet() every frame while no full-screen ad is
// visible, so the screen comes and goes with the connection: it shows exactly
// when the device reports no reachability (OutsideServices.Device()) and
// advertising is shown to this player (QVDataManager.GetAdsShow(), always true).
#include "engine/core/ref.h"
#include "engine/scene/scene_object.h"
#include "services/base_manager.h"

class NoInternetManager : public BaseManager {
 public:
  // The no-internet screen (template field "canvas"); hidden by the creation step.
  engine::Ref<engine::SceneObject> canvas;

  // Shows or hides the screen for the connection as it is now.
  void CheckInternet();

 protected:
  // The BaseManager creation step, then hides the screen. A missing screen is
  // reported once here; CheckInternet then does nothing.
  void Awake() override;
};
