/*
 * Keeps the live bonuses and turns the game's state changes into charges spent and effects
 * switched. Awake builds one copy per template under the Game and subscribes to its state changes.
 * _bonuses holds every copy, while _nonExcludedBonuses is the subset that Reset allows on the
 * current map. Queries and activation use the subset; unlocking, running down and deactivating use
 * the full list. The static calls do nothing, or return false or an empty list, when there is no
 * instance.
 */
#include "powers/bonus_module.h"

#include "engine/core/log.h"
#include "engine/data/template.h"
#include "engine/scene/scene_object.h"
#include "game/game.h"
#include "game/map.h"
#include "powers/exclude_bonus.h"

void BonusModule::Awake() {
  ISingleton<BonusModule>::Awake();
  // A duplicate stops before it builds copies or subscribes, or each level end would be counted
  // twice.
  if (IsDuplicate()) return;
  Game* g = game();
  if (!g) {
    engine::log::Error("BonusModule: no Game to attach the bonuses to; no bonus will apply");
    return;
  }
  for (size_t i = 0; i < bonuses.size(); ++i) {
    engine::InstantiateOptions options;
    options.parent = &g->Owner();
    std::string error;
    Bonus* copy = engine::Instantiate(GetWorld(), bonuses[i], options, &error);
    if (!copy) {
      engine::log::Error("BonusModule: bonus " + std::to_string(i) + " could not be built" +
                         (error.empty() ? " (its template has no Bonus)" : ": " + error));
      continue;
    }
    // Only a stored -1 overrides the template; any other value, including the default 0 for a
    // missing entry, leaves the copy's own persistence.
    if (GetBonus(copy->key) == FULLY_UNLOCK) copy->persistence = FULLY_UNLOCK;
    _bonuses.emplace_back(copy);
  }
  // Until the first Reset every bonus counts as applicable.
  _nonExcludedBonuses = _bonuses;
  g->onStateChange.Subscribe(this, [this](States s) { UpdateBonusesOnState(s); });
}

void BonusModule::OnDestroy() {
  if (Game* g = game()) g->onStateChange.UnsubscribeAll(this);
  ISingleton<BonusModule>::OnDestroy();
}

std::vector<Bonus*> BonusModule::Bonuses() const {
  std::vector<Bonus*> out;
  for (const auto& b : _bonuses)
    if (Bonus* p = b.Get()) out.push_back(p);
  return out;
}

Bonus* BonusModule::Find(const std::vector<engine::Ref<Bonus>>& list, const std::string& key) const {
  for (const auto& b : list)
    if (Bonus* p = b.Get(); p && p->key == key) return p;
  return nullptr;
}

// insert reports whether the pair is new, so each caller warns once per key. The newline keeps the
// caller's name and the key apart in the set.
void BonusModule::LogUnknownOnce(const std::string& what, const std::string& key) {
  if (_loggedKeys.insert(what + "\n" + key).second)
    engine::log::Warning("BonusModule: " + what + " \"" + key + "\" names no bonus");
}

bool BonusModule::IsBonusActive(const std::string& key) {
  BonusModule* m = Instance();
  if (!m) return false;
  Bonus* b = m->Find(m->_nonExcludedBonuses, key);
  if (!b) {
    m->LogUnknownOnce("IsBonusActive", key);
    return false;
  }
  return b->persistence != 0;
}

std::vector<Bonus*> BonusModule::GetActiveBonuses() {
  std::vector<Bonus*> out;
  if (BonusModule* m = Instance())
    for (const auto& b : m->_nonExcludedBonuses)
      if (Bonus* p = b.Get(); p && p->persistence != 0) out.push_back(p);
  return out;
}

// The complement of GetActiveBonuses over the same list: -1 counts as active, so a bonus owned for
// good is not offered again.
std::vector<Bonus*> BonusModule::GetInactiveBonuses() {
  std::vector<Bonus*> out;
  if (BonusModule* m = Instance())
    for (const auto& b : m->_nonExcludedBonuses)
      if (Bonus* p = b.Get(); p && p->persistence == 0) out.push_back(p);
  return out;
}

void BonusModule::Reset() {
  BonusModule* m = Instance();
  if (!m) return;
  Game* g = game();
  Map* map = g ? g->map() : nullptr;
  // Without a game, a map or an ExcludeBonus on it, nothing is excluded.
  const ExcludeBonus* exclude = map ? map->Owner().GetComponent<ExcludeBonus>() : nullptr;
  m->_nonExcludedBonuses.clear();
  for (const auto& b : m->_bonuses)
    if (Bonus* p = b.Get(); p && !(exclude && exclude->Excludes(p->key))) m->_nonExcludedBonuses.push_back(b);
}

void BonusModule::UnlockBonus(const std::string& key, int32_t persistence) {
  BonusModule* m = Instance();
  if (!m) return;
  Bonus* b = m->Find(m->_bonuses, key);
  if (!b) {
    m->LogUnknownOnce("UnlockBonus", key);
    return;
  }
  if (persistence == FULLY_UNLOCK) m->SetBonus(key, FULLY_UNLOCK);
  b->persistence = persistence;
}

// Covers excluded bonuses too, so an effect left from the previous map ends even if that bonus
// does not apply here.
void BonusModule::DeactivateAll() {
  for (Bonus* b : Bonuses()) b->Deactivate();
}

void BonusModule::UpdateBonusesOnState(States state) {
  // A bonus unlocked with 2 charges drops to 1 at the first level end and is still activated at
  // the next start; the second end brings it to 0 and the start after that leaves it off. -1 fails
  // the >= 1 test and so never runs down.
  switch (state) {
    case States::Lose:
    case States::Win:
      // The effects stay on until the next level starts.
      for (Bonus* b : Bonuses())
        if (b->persistence >= 1) b->persistence -= 1;
      break;
    case States::Playing:
      // Everything off first, so a giant bonus re-grows the character of this level.
      DeactivateAll();
      for (const auto& ref : _nonExcludedBonuses)
        if (Bonus* b = ref.Get(); b && b->persistence != 0) b->Activate();
      break;
    case States::Home:
    case States::None:
      break;
  }
}
