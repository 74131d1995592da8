/*
 * Turns requests for a named haptic preset into at most one play per composed key and time window.
 * The preset methods only choose the preset and hand over to Vibrate, which asks CanVibrate, then
 * checks and renews the key's entry in _vibrations before it reaches the haptics service.
 * CanVibrate joins the configuration with the player's setting, which it fetches through Data on
 * each call.
 */
#include "services/vibration_manager.h"

#include "engine/core/log.h"
#include "engine/outside/outside_services.h"
#include "engine/scene/world.h"
#include "services/qv_config.h"
#include "services/qv_data_manager.h"
#include "services/qv_manager.h"

// The flag is a function-local static, so the error is logged once per process, however many calls
// or managers miss the data. Null is still returned each time, and the caller has to handle it.
QVDataManager* VibrationManager::Data() const {
  QVManager* qv = qvManager();
  QVDataManager* data = qv ? qv->dataManager() : nullptr;
  if (!data) {
    static bool told = false;
    if (!told) {
      told = true;
      engine::log::Error("[Morvane] VibrationManager : no QVDataManager under the services root; "
                         "the player's vibration switch reads as on");
    }
  }
  return data;
}

bool VibrationManager::CanVibrate() const {
  // Tested first: with the configuration off, the data manager is not looked up and its absence is
  // not logged.
  if (!Config().Vibration) return false;
  QVDataManager* data = Data();
  return data ? data->GetVibration() : QVDataManager::DEFAULT_VIBRATION == 1;
}

void VibrationManager::Vibrate(engine::HapticPreset preset, float delta, const std::string& key) {
  const std::string composed = std::string(engine::ToString(preset)) + "-" + key;
  // Leaves before the map is touched, so a request made while vibration is off opens no window.
  if (!CanVibrate()) return;
  const double now = GetWorld().GetTime().GameTime();
  // A refused request leaves the stored time alone, so a burst cannot extend the window: a play at
  // 10.00 with delta 0.03 blocks its key until 10.03, and a request at 10.02 does not move that.
  if (auto it = _vibrations.find(composed); it != _vibrations.end() && now < it->second) return;
  _vibrations[composed] = now + delta;
  GetWorld().GetSystem<engine::OutsideServices>().GetHaptics().PlayPreset(preset);
}

void VibrationManager::SoftImpact(float delta, const std::string& key) {
  Vibrate(engine::HapticPreset::SoftImpact, delta, key);
}

void VibrationManager::LightImpact(float delta, const std::string& key) {
  Vibrate(engine::HapticPreset::LightImpact, delta, key);
}

void VibrationManager::MediumImpact(float delta, const std::string& key) {
  Vibrate(engine::HapticPreset::MediumImpact, delta, key);
}

void VibrationManager::HeavyImpact(float delta, const std::string& key) {
  Vibrate(engine::HapticPreset::HeavyImpact, delta, key);
}

void VibrationManager::RigidImpact(float delta, const std::string& key) {
  Vibrate(engine::HapticPreset::RigidImpact, delta, key);
}

void VibrationManager::Failure(float delta, const std::string& key) {
  Vibrate(engine::HapticPreset::Failure, delta, key);
}

void VibrationManager::Selection(float delta, const std::string& key) {
  Vibrate(engine::HapticPreset::Selection, delta, key);
}

void VibrationManager::Success(float delta, const std::string& key) {
  Vibrate(engine::HapticPreset::Success, delta, key);
}

void VibrationManager::Warning(float delta, const std::string& key) {
  Vibrate(engine::HapticPreset::Warning, delta, key);
}

void VibrationManager::SmartImpact(float impact, float delta, const std::string& key) {
  // A NaN fails both comparisons and ends, like a negative impact, as LightImpact.
  if (impact > 0.66f) {
    HeavyImpact(delta, key);
  } else if (impact > 0.33f) {
    MediumImpact(delta, key);
  } else {
    LightImpact(delta, key);
  }
}
