#pragma once
// Module: a behaviour with raw access to the persistent preferences. Names are
// used exactly as given (no prefix, no version), unlike ADataManager's keys.
#include <string>

#include "engine/prefs/preferences.h"
#include "engine/scene/world.h"
#include "foundation/qv_behaviour.h"

class Module : public QVBehaviour {
 protected:
  int GetInt(const std::string& name, int def) const { return Prefs().GetInt(name, def); }
  void SetInt(const std::string& name, int value) { Prefs().SetInt(name, value); }
  float GetFloat(const std::string& name, float def) const { return Prefs().GetFloat(name, def); }
  void SetFloat(const std::string& name, float value) { Prefs().SetFloat(name, value); }
  std::string GetString(const std::string& name, const std::string& def) const { return Prefs().GetString(name, def); }
  void SetString(const std::string& name, const std::string& value) { Prefs().SetString(name, value); }

 private:
  engine::Preferences& Prefs() const { return GetWorld().GetPreferences(); }
};
