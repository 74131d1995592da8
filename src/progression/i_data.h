#pragma once
// IData: a keyed record of a data table (a catalog dinosaur, a power icon).
#include <cstdint>

class IData {
 public:
  virtual ~IData() = default;
  virtual int32_t Key() const = 0;
};
