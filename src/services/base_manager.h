#pragma once
// BaseManager: base of every service of the publisher layer.
//
// It gives each manager the class-wide way to reach the services root
// (`qvManager`) and the cross-promotion box (`crossPromo`), both filled by the
// creation step of the first manager that finds them, and the same quit-aware
// destruction hook as the game's own components. A destroyed target reads as
// empty in its slot, and the next manager's creation step searches again.
//
// Managers read the configuration through Config(), which answers the
// defaults (and says so once in the log) when the layer has no root.
#include "engine/core/ref.h"
#include "engine/scene/component.h"

class QVManager;
class QVConfig;
class Ads;

class BaseManager : public engine::Component {
 public:
  static QVManager* qvManager() { return QVMANAGER.Get(); }
  // The slots are written only by the creation step.
  static void qvManager(QVManager*) {}
  // The cross-promotion box. A template so that this header does not need the
  // box's type: it is instantiated where `Ads` is complete.
  template <class A = Ads>
  static A* crossPromo() {
    return dynamic_cast<A*>(CROSSPROMO.Get());
  }
  static void crossPromo(Ads*) {}

  // Both slots hold a live component.
  virtual bool IsInit() const;

  // The services root's configuration, or the defaults when there is no root.
  static const QVConfig& Config();

 protected:
  // Creation step; a subclass with its own runs this one first.
  void Awake() override;
  // Quit notification.
  void OnApplicationQuit() override { isQuitting = true; }
  // Destruction step.
  void OnDestroy() override;
  // Clean-up that must not run while the application shuts down.
  virtual void OnDestroyNotQuitting() {}

  bool isQuitting = false;

 private:
  static inline engine::Ref<QVManager> QVMANAGER;
  static inline engine::Ref<engine::Component> CROSSPROMO;
};
