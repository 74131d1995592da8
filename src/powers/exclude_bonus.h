#pragma once
// ExcludeBonus: on a map's root, beside its Map; the keys of the bonuses that make
// no sense on that map. They are neither offered nor applied there.
#include <string>
#include <vector>

#include "foundation/qv_behaviour.h"

class ExcludeBonus : public QVBehaviour {
 public:
  std::vector<std::string> bonuses;

  bool Excludes(const std::string& key) const;
};
