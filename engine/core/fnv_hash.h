#pragma once
// FNV-1a, 64 bits: a digest that only has to tell data apart (never a secret)
// and must be the same in every build, which std::hash does not promise.
#include <cstddef>
#include <cstdint>

namespace engine {

struct FnvHash {
  uint64_t value = 1469598103934665603ull;
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) value = (value ^ b[i]) * 1099511628211ull;
  }
};

}  // namespace engine
