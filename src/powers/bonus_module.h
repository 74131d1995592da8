#pragma once
// BonusModule: the pre-level bonuses, their charges and the ones that apply on the
// current map. Charges run down at every level end (Win or Lose); the bonuses with
// charges left are switched on at every level start (Playing). A bonus granted for
// good (FULLY_UNLOCK) is stored in the preferences as "BONUS" + key = -1; limited
// charges live in memory only.
//
// Template form: {"type": "BonusModule", "bonuses": [{"template": "Bonuses/Giant"}, ...]}
// Each template's root carries one Bonus; at creation each gets a live copy under
// the Game's object, in configured order.
#include <set>
#include <string>
#include <vector>

#include "engine/data/field_traits.h"
#include "foundation/i_singleton.h"
#include "game/states.h"
#include "powers/bonus.h"

class BonusModule : public ISingleton<BonusModule> {
 public:
  static constexpr int32_t FULLY_UNLOCK = -1;
  static inline const std::string BONUS = "BONUS";

  // editor data: the bonus templates; the live copies are Bonuses()
  std::vector<engine::TemplateRef<Bonus>> bonuses;

  // The first applicable bonus with `key` has charges. A key that names no
  // applicable bonus is false (logged once per key).
  static bool IsBonusActive(const std::string& key);
  // Applicable bonuses with charges / without, in configured order.
  static std::vector<Bonus*> GetActiveBonuses();
  static std::vector<Bonus*> GetInactiveBonuses();
  // Recomputes the applicable bonuses for the current map (its ExcludeBonus).
  static void Reset();
  // Sets the charges of the first bonus with `key` (excluded ones too); -1 also
  // stores it for good. A key that names no bonus changes nothing (logged once).
  static void UnlockBonus(const std::string& key, int32_t persistence);

  void DeactivateAll();
  std::vector<Bonus*> Bonuses() const;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void UpdateBonusesOnState(States state);
  Bonus* Find(const std::vector<engine::Ref<Bonus>>& list, const std::string& key) const;
  void LogUnknownOnce(const std::string& what, const std::string& key);
  void SetBonus(const std::string& key, int value) { SetInt(BONUS + key, value); }
  int GetBonus(const std::string& key) const { return GetInt(BONUS + key, 0); }

  std::vector<engine::Ref<Bonus>> _bonuses;
  std::vector<engine::Ref<Bonus>> _nonExcludedBonuses;
  std::set<std::string> _loggedKeys;
};
