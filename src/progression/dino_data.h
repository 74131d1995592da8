#pragma once
// DinoData: one playable dinosaur of the catalog: its key, icon, the template of
// its playable character, whether it plays on water maps, and the two run-time
// flags the unlock progression and the character selection write.
//
// Template form (all keys optional):
//   {"_key": 3, "_sprite": "Sprites/Dinos/Trike", "_prefab": {"template": "Leaders/Trike"},
//    "_isUnlockableOnMenu": true, "_isUnlocked": false, "_isWater": false}
#include <cstdint>
#include <string>

#include "engine/data/field_traits.h"
#include "progression/i_data.h"

class SelectableCharacter;

class DinoData : public IData {
 public:
  int32_t _key = 0;
  std::string _sprite;  // sprite name of the icon; empty for none
  engine::TemplateRef<SelectableCharacter> _prefab;
  bool _isUnlockableOnMenu = false;
  bool _isUnlocked = false;
  bool _isWater = false;

  int32_t Key() const override { return _key; }
  const std::string& Sprite() const { return _sprite; }
  const engine::TemplateRef<SelectableCharacter>& Prefab() const { return _prefab; }
  bool IsWater() const { return _isWater; }
  bool IsUnlockableOnMenu() const { return _isUnlockableOnMenu; }
  void IsUnlockableOnMenu(bool v) { _isUnlockableOnMenu = v; }
  bool IsUnlocked() const { return _isUnlocked; }
  void IsUnlocked(bool v) { _isUnlocked = v; }
  // Shown on the menus: playable, or announced as coming.
  bool IsDisplayable() const { return _isUnlocked || _isUnlockableOnMenu; }
};

namespace engine {
template <>
struct FieldTraits<DinoData> {
  static std::string Kind() { return "dinosaur record {\"_key\", \"_sprite\", \"_prefab\", ...}"; }
  static bool Read(const nlohmann::json& j, DinoData& out, FieldContext& ctx, std::string& error);
};
}  // namespace engine
