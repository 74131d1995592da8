#pragma once
// The power catalogue: one icon per power.
#include <string>
#include <vector>

#include "foundation/qv_singleton.h"
#include "powers/powers.h"

struct PowerData {
  int32_t _key = 0;
  std::string _sprite;
  Powers _power = Powers::None;
  int Key() const { return _key; }
  const std::string& Sprite() const { return _sprite; }
  Powers Power() const { return _power; }
};

class PowerDatas : public QVSingleton<PowerDatas> {
 public:
  std::vector<PowerData> datas;  // editor data, in configured order
  const PowerData* GetData(Powers power) const;
};
