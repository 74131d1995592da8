#pragma once
// Weak handle to a scene object or component.
//
// A Ref reads as empty (Get() == nullptr, false in a test) once its target is
// destroyed, whether by Destroy at the end of the frame or by DestroyImmediate.
// Keep Refs in fields; keep raw pointers for the length of one call at most.
#include <cstddef>
#include <memory>
#include <type_traits>

#include "engine/core/object.h"

namespace engine {

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : _life(target ? target->Life() : nullptr), _ptr(target) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : _life(other.LifeTokenOf()), _ptr(other.Get()) {
    if (!_ptr) _life.reset();
  }

  T* Get() const { return _life && _life->alive ? _ptr : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }

  // Empty handles compare equal, whatever they once pointed at.
  template <class U>
  bool operator==(const Ref<U>& other) const { return Get() == other.Get(); }
  bool operator==(const T* other) const { return Get() == other; }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }

  // Checked down-cast; empty when the target is gone or of another type.
  template <class U>
  Ref<U> As() const { return Ref<U>(dynamic_cast<U*>(Get())); }

  void Reset() { _life.reset(); _ptr = nullptr; }

  const std::shared_ptr<LifeToken>& LifeTokenOf() const { return _life; }

 private:
  std::shared_ptr<LifeToken> _life;
  T* _ptr = nullptr;
};

// A presence test that treats a destroyed target as absent, for raw pointers too.
template <class T>
bool IsPresent(const Ref<T>& r) { return static_cast<bool>(r); }

}  // namespace engine
