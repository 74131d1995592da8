#pragma once
// ADataManager: a persistent store over the preferences with a key namespace.
//
// Stored key = prefix + key + decimal version ("LEVEL" with prefix "" and
// version 1 is stored as "LEVEL1"). Bools are stored as integers 1/0 (only 1
// reads true); objects and arrays as compact JSON text. Nothing is cached:
// every read and write goes straight to the preferences.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/data/json_text.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/world.h"
#include "foundation/qv_behaviour.h"

class ADataManager : public QVBehaviour {
 public:
  ADataManager(std::string p, int v) : _version(v), _prefix(std::move(p)) {}

  std::string GetKey(const std::string& key) const { return _prefix + key + std::to_string(_version); }
  bool HasKey(const std::string& key) const { return Prefs().HasKey(GetKey(key)); }

  int GetInt(const std::string& key, int defaultValue) const { return Prefs().GetInt(GetKey(key), defaultValue); }
  void SetInt(const std::string& key, int value) { Prefs().SetInt(GetKey(key), value); }
  bool GetBool(const std::string& key, bool defaultValue) const {
    return Prefs().GetInt(GetKey(key), defaultValue ? 1 : 0) == 1;
  }
  void SetBool(const std::string& key, bool value) { Prefs().SetInt(GetKey(key), value ? 1 : 0); }
  std::string GetString(const std::string& key, const std::string& value) const {
    return Prefs().GetString(GetKey(key), value);
  }
  void SetString(const std::string& key, const std::string& value) { Prefs().SetString(GetKey(key), value); }

  // `value` is JSON text used when the key is absent ("[]", "{}"). Stored text
  // that is not valid JSON for T is reported and the default's parse returned.
  template <class T>
  T GetObject(const std::string& key, const std::string& value) const {
    const std::string text = GetString(key, value);
    if (auto parsed = Parse<T>(text)) return *parsed;
    engine::log::Warning("ADataManager: stored value of '" + GetKey(key) + "' is not valid for its type: '" +
                         text + "'; using the default '" + value + "'");
    if (auto fallback = Parse<T>(value)) return *fallback;
    engine::log::Error("ADataManager: default '" + value + "' of '" + GetKey(key) + "' is not valid JSON for its type");
    return T{};
  }
  template <class T>
  void SetObject(const std::string& key, const T& value) {
    SetString(key, nlohmann::json(value).dump());
  }
  template <class T>
  std::vector<T> GetArray(const std::string& key, const std::string& value) const {
    return GetObject<std::vector<T>>(key, value);
  }
  template <class T>
  void SetArray(const std::string& key, const std::vector<T>& value) {
    SetObject<std::vector<T>>(key, value);
  }

 protected:
  int _version = 1;
  std::string _prefix = "";

 private:
  engine::Preferences& Prefs() const { return GetWorld().GetPreferences(); }

  template <class T>
  static std::optional<T> Parse(const std::string& text) {
    std::string error;
    const std::optional<nlohmann::json> parsed = engine::ParseJsonText(text, "", error);
    if (!parsed) return std::nullopt;
    const nlohmann::json& j = *parsed;
    // Type mismatches (a string where numbers are expected) are the other way
    // stored text can be wrong; the conversion reports them by throwing.
    try {
      return j.get<T>();
    } catch (const nlohmann::json::exception&) {
      return std::nullopt;
    }
  }
};
