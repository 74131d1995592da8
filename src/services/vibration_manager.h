#pragma once
// VibrationManager: haptic feedback with named presets and a per-key minimum
// interval, over the haptics service of OutsideServices.
//
// A preset request P(delta, key) composes the key "<P>-<key>" ("LightImpact-"
// for the empty key), then plays nothing when
//  - the configuration's Vibration switch is off, or the player's vibration
//    switch (QVDataManager.GetVibration) is off, or
//  - the same composed key started less than its `delta` ago (game time, so
//    while the time scale is 0 the window does not run out);
// otherwise it remembers now + `delta` for that key and plays the preset. The
// keys live as long as the manager.
//
// Preset codes on the haptics service: Selection 0, Success 1, Warning 2,
// Failure 3, LightImpact 4, MediumImpact 5, HeavyImpact 6, RigidImpact 7,
// SoftImpact 8. The settings panel asks for LightImpact when the player turns
// vibration on.
#include <map>
#include <string>

#include "engine/outside/haptics.h"
#include "services/base_manager.h"

class QVDataManager;

class VibrationManager : public BaseManager {
 public:
  static constexpr float DEFAULT_DELTA = 0.03f;  // seconds of game time [>= 0]

  void SoftImpact(float delta = DEFAULT_DELTA, const std::string& key = "");
  void LightImpact(float delta = DEFAULT_DELTA, const std::string& key = "");
  void MediumImpact(float delta = DEFAULT_DELTA, const std::string& key = "");
  void HeavyImpact(float delta = DEFAULT_DELTA, const std::string& key = "");
  void RigidImpact(float delta = DEFAULT_DELTA, const std::string& key = "");
  void Failure(float delta = DEFAULT_DELTA, const std::string& key = "");
  void Selection(float delta = DEFAULT_DELTA, const std::string& key = "");
  void Success(float delta = DEFAULT_DELTA, const std::string& key = "");
  void Warning(float delta = DEFAULT_DELTA, const std::string& key = "");
  // HeavyImpact above 0.66, else MediumImpact above 0.33, else LightImpact.
  void SmartImpact(float impact, float delta = DEFAULT_DELTA, const std::string& key = "");

  // Configuration and player both allow vibration.
  bool CanVibrate() const;

 private:
  void Vibrate(engine::HapticPreset preset, float delta, const std::string& key);
  QVDataManager* Data() const;

  // Composed key -> game time (s) before which it may not vibrate again.
  std::map<std::string, double> _vibrations;
};
