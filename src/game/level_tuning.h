#pragma once
// LevelTuning: how a map's levels keep growing harder once the number of rivals has
// stopped growing (the palette and the waypoints cap it at level 8). Map data, read
// by the map's level layout; a map without one plays every level alike past the cap.
#include <cstdint>

#include "engine/scene/component.h"

class LevelTuning : public engine::Component {
 public:
  // editor data
  int32_t fromLevel = 9;       // the first level these rules touch
  int32_t rivalValueStep = 0;  // each level from fromLevel on adds this to a rival leader's own value
  int32_t dragonValueStep = 0; // ... and this to the dragon's value

  // Levels past the cap so far: 1 on fromLevel, 0 before it.
  int StepsAt(int level) const { return level >= fromLevel ? level - fromLevel + 1 : 0; }
  int RivalValue(int level, int templateValue) const { return templateValue + rivalValueStep * StepsAt(level); }
  int DragonValue(int level, int drawnValue) const { return drawnValue + dragonValueStep * StepsAt(level); }
};
