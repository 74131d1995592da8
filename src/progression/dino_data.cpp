/*
 * Reads a dinosaur record from JSON by giving ReadRecord a table that pairs each key with its
 * DinoData member; a new member needs its own entry there before data can set it.
 */
#include "progression/dino_data.h"

#include "progression/record_fields.h"
#include "progression/selectable_character.h"

namespace engine {

bool FieldTraits<DinoData>::Read(const nlohmann::json& j, DinoData& out, FieldContext& ctx, std::string& error) {
  return ReadRecord(j, out, ctx, error, Kind(),
                    {RecordMember("_key", &DinoData::_key), RecordMember("_sprite", &DinoData::_sprite),
                     RecordMember("_prefab", &DinoData::_prefab),
                     RecordMember("_isUnlockableOnMenu", &DinoData::_isUnlockableOnMenu),
                     RecordMember("_isUnlocked", &DinoData::_isUnlocked), RecordMember("_isWater", &DinoData::_isWater)});
}

}  // namespace engine
