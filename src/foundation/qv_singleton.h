#pragma once
// QVSingleton<T>: a scene-unique component with a class-wide Instance.
//
// The first one created registers; a later duplicate logs "Destroy" and destroys
// its whole scene object (at the end of the frame). Instance is never cleared by
// the component's own destruction: a destroyed instance simply reads as empty,
// which lets the copy on a freshly loaded map register after the old map is gone.
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "foundation/qv_behaviour.h"

template <class T>
class QVSingleton : public QVBehaviour {
 public:
  static T* Instance() { return _instance.Get(); }
  static void ResetInstance() { _instance.Reset(); }

 protected:
  void Awake() override {
    QVBehaviour::Awake();
    _isDuplicate = false;
    if (_instance) {
      engine::log::Info("Destroy");
      _isDuplicate = true;
      GetWorld().Destroy(&Owner());
      return;
    }
    _instance = engine::Ref<T>(static_cast<T*>(this));
  }

  // True when this component lost to an earlier instance in its creation step;
  // subclasses skip their own creation work then.
  bool IsDuplicate() const { return _isDuplicate; }

 private:
  static inline engine::Ref<T> _instance;
  bool _isDuplicate = false;
};
