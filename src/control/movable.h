#pragma once
// Movable: the steering hooks touch input calls on every steerable component.
#include <vector>

#include "foundation/qv_behaviour.h"

namespace engine {
class PanRecognizer;
}

class Movable : public QVBehaviour {
 public:
  virtual void GesturePanDelta(float x, float y) { (void)x, (void)y; }
  virtual void GesturePanDelta(float x, float y, engine::PanRecognizer& pan) { (void)x, (void)y, (void)pan; }
  virtual void GesturePanDeltaX(float x) { (void)x; }
  virtual void GesturePanDeltaX(float x, engine::PanRecognizer& pan) { (void)x, (void)pan; }
  virtual void GesturePanDeltaY(float y) { (void)y; }
  virtual void GesturePanDeltaY(float y, engine::PanRecognizer& pan) { (void)y, (void)pan; }
  virtual void GesturePanDown() {}
  virtual void GesturePanDown(engine::PanRecognizer& pan) { (void)pan; }
  virtual void GesturePanUp() {}
  virtual void GesturePanUp(engine::PanRecognizer& pan) { (void)pan; }
  virtual void GesturePanDistance(float distanceX, float distanceY) { (void)distanceX, (void)distanceY; }

  // Every Movable on an active object under `root` (itself included), in hierarchy
  // order. The touch route asks on every report; a registry of the movables saves
  // walking the whole level (thousands of objects) each time.
  static std::vector<Movable*> UnderRoot(const engine::SceneObject& root);

 protected:
  void Awake() override;
  void OnDestroy() override;
};
