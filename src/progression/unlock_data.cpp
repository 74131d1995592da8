/*
 * Reads unlock tables from JSON and picks a step's icon. ReadRecord handles the keys and values of
 * both record types; the table reader then checks the steps against each other.
 */
#include "progression/unlock_data.h"

#include <set>

#include "progression/record_fields.h"

std::string UnlockData::GetSprite() const {
  if (!sprite.empty()) return sprite;
  // Later features are not consulted: a null first feature leaves the icon empty.
  if (!features.empty() && features.front()) return features.front()->GetSprite();
  return {};
}

namespace engine {

bool FieldTraits<UnlockData>::Read(const nlohmann::json& j, UnlockData& out, FieldContext& ctx, std::string& error) {
  return ReadRecord(j, out, ctx, error, Kind(),
                    {RecordMember("threshold", &UnlockData::threshold), RecordMember("features", &UnlockData::features),
                     RecordMember("sprite", &UnlockData::sprite)});
}

bool FieldTraits<AllDatasUnlockables>::Read(const nlohmann::json& j, AllDatasUnlockables& out, FieldContext& ctx,
                                             std::string& error) {
  if (!ReadRecord(j, out, ctx, error, Kind(), {RecordMember("lockedFeatures", &AllDatasUnlockables::lockedFeatures)}))
    return false;
  // A threshold named twice would make one of the two steps unreachable.
  std::set<int32_t> seen;
  // Thresholds 0, 3, 3 fail at i = 2. By then the table is already in out, so callers must go by
  // the returned value.
  for (size_t i = 0; i < out.lockedFeatures.size(); ++i)
    if (!seen.insert(out.lockedFeatures[i].threshold).second)
      return error = "lockedFeatures: [" + std::to_string(i) + "]: threshold " +
                     std::to_string(out.lockedFeatures[i].threshold) + " is used by an earlier step",
             false;
  return true;
}

}  // namespace engine
