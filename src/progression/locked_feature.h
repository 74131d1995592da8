#pragma once
// LockedFeature: something the unlock progression makes available step by step.
// Configured in the step tables and shared by reference between them.
//
// Template form of a feature: {"type": "LockedDino", "_key": 3}.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/data/field_traits.h"

class LockedFeature {
 public:
  virtual ~LockedFeature() = default;
  // Makes the feature unavailable.
  virtual void Lock() = 0;
  // Makes the feature available.
  virtual void Unlock() = 0;
  // Shows it on the menus as coming, without unlocking it.
  virtual void Display() = 0;
  // Stops showing it as coming.
  virtual void Hide() = 0;
  // The feature's icon (a sprite name); empty for none.
  virtual std::string GetSprite() const { return {}; }
};

// A feature that names the locked thing by an integer key.
class LockedWithKey : public LockedFeature {
 public:
  explicit LockedWithKey(int32_t key = 0) : _key(key) {}
  int32_t Key() const { return _key; }

 protected:
  int32_t _key = 0;
};

namespace engine {
template <>
struct FieldTraits<std::shared_ptr<LockedFeature>> {
  static std::string Kind() { return "locked feature {\"type\": \"LockedDino\", \"_key\": n}"; }
  static bool Read(const nlohmann::json& j, std::shared_ptr<LockedFeature>& out, FieldContext& ctx,
                   std::string& error);
};
}  // namespace engine
