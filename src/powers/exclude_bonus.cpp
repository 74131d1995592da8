/*
 * Matches keys exactly, by linear search; an empty list excludes nothing.
 */
#include "powers/exclude_bonus.h"

#include <algorithm>

bool ExcludeBonus::Excludes(const std::string& key) const {
  return std::find(bonuses.begin(), bonuses.end(), key) != bonuses.end();
}
