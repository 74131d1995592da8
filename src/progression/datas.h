#pragma once
// Datas<T>: a scene-unique table of keyed records configured in the editor.
// Lookups are linear scans in configured order, so the first of two records with
// one key wins.
#include <concepts>
#include <cstdint>
#include <vector>

#include "engine/core/random.h"
#include "engine/scene/world.h"
#include "foundation/qv_singleton.h"
#include "progression/i_data.h"

template <class T>
  requires std::derived_from<T, IData>
class Datas : public QVSingleton<Datas<T>> {
 public:
  std::vector<T> _datas;  // editor data, in configured order

  // The first record whose Key is `key`, or null.
  virtual const T* GetData(int32_t key) const {
    for (const T& d : _datas)
      if (d.Key() == key) return &d;
    return nullptr;
  }
  // A record at a uniformly drawn index (the world's generator); null when empty.
  virtual const T* GetRandomData() {
    if (_datas.empty()) return nullptr;
    const int i = this->GetWorld().Rng().Range(0, static_cast<int>(_datas.size()));
    return &_datas[static_cast<size_t>(i)];
  }
  virtual const std::vector<T>& GetAllDatas() const { return _datas; }
};
