#pragma once
// UnlockData: one step of an unlock table; AllDatasUnlockables: one table, its
// steps in configured order (thresholds unique within a table).
//
// Template form of a table:
//   {"lockedFeatures": [{"threshold": 0, "features": [{"type": "LockedDino", "_key": 1}]},
//                       {"threshold": 3, "features": [...], "sprite": "Sprites/Dinos/Trike"}]}
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/field_traits.h"
#include "progression/locked_feature.h"

struct UnlockData {
  int32_t threshold = 0;  // the unlock threshold that reaches the step; 0: granted from the first launch
  std::vector<std::shared_ptr<LockedFeature>> features;
  std::string sprite;  // the step's own icon; empty: the first feature's

  // The step's icon: its own, else the first feature's; empty when it has neither.
  std::string GetSprite() const;
};

struct AllDatasUnlockables {
  std::vector<UnlockData> lockedFeatures;
};

namespace engine {
template <>
struct FieldTraits<UnlockData> {
  static std::string Kind() { return "unlock step {\"threshold\", \"features\", \"sprite\"}"; }
  static bool Read(const nlohmann::json& j, UnlockData& out, FieldContext& ctx, std::string& error);
};
template <>
struct FieldTraits<AllDatasUnlockables> {
  static std::string Kind() { return "unlock table {\"lockedFeatures\": [...]}"; }
  static bool Read(const nlohmann::json& j, AllDatasUnlockables& out, FieldContext& ctx, std::string& error);
};
}  // namespace engine
