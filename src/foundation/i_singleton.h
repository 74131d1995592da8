#pragma once
// ISingleton<T>: a single-instance Module. A duplicate removes only its own
// component, silently; the registered one clears Instance when it is destroyed.
#include "engine/scene/world.h"
#include "foundation/module.h"

template <class T>
class ISingleton : public Module {
 public:
  static T* Instance() { return _instance.Get(); }
  static void ResetInstance() { _instance.Reset(); }

 protected:
  void Awake() override {
    Module::Awake();
    _isDuplicate = false;
    if (_instance) {
      _isDuplicate = true;
      GetWorld().Destroy(this);
      return;
    }
    _instance = engine::Ref<T>(static_cast<T*>(this));
  }

  void OnDestroy() override {
    Module::OnDestroy();
    if (_instance.Get() == static_cast<T*>(this)) ResetInstance();
  }

  bool IsDuplicate() const { return _isDuplicate; }

 private:
  static inline engine::Ref<T> _instance;
  bool _isDuplicate = false;
};
