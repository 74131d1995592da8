#pragma once
// The leader colour palette.
#include <vector>

#include "engine/core/math.h"
#include "foundation/qv_singleton.h"

class ColorsData : public QVSingleton<ColorsData> {
 public:
  std::vector<engine::Color> colors;  // editor data
  std::vector<engine::Color> RandomOrderColors() const;
};
