/*
 * Registers five components by name with the engine's component registry and binds their template
 * fields to C++ members. A static flag makes the work happen on the first call only, and the UI
 * component types are registered before the managers whose fields refer to them.
 */
#include "services/register_settings.h"

#include "engine/data/component_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_registration.h"
#include "foundation/register_foundation.h"
#include "services/no_internet_manager.h"
#include "services/push_notification_manager.h"
#include "services/rate_manager.h"
#include "services/setting_manager.h"
#include "services/vibration_manager.h"

void RegisterSettingComponents() {
  static bool done = false;
  // The flag is set before the registrations run, so a second call returns at once and registers
  // nothing twice.
  if (done) return;
  done = true;
  engine::RegisterUiComponents();
  auto& r = engine::ComponentRegistry::Instance();
  r.Register<VibrationManager>("VibrationManager").Order(ORDER_SERVICES);
  r.Register<RateManager>("RateManager").Order(ORDER_SERVICES);
  r.Register<PushNotificationManager>("PushNotificationManager").Order(ORDER_SERVICES);
  r.Register<NoInternetManager>("NoInternetManager").Order(ORDER_SERVICES).Field("canvas", &NoInternetManager::canvas);
  r.Register<SettingManager>("SettingManager")
      .Order(ORDER_SERVICES)
      .Field("bClose", &SettingManager::bClose)
      .Field("bDataPrivacy", &SettingManager::bDataPrivacy)
      .Field("bSoundEffect", &SettingManager::bSoundEffect)
      .Field("bSoundMusic", &SettingManager::bSoundMusic)
      .Field("bVibration", &SettingManager::bVibration)
      .Field("panelBts", &SettingManager::panelBts)
      .Field("content", &SettingManager::content)
      .Field("bLang", &SettingManager::bLang)
      .Field("tVersion", &SettingManager::tVersion)
      .Field("bVersion", &SettingManager::bVersion);
}
