#pragma once
// Movable: the steering hooks touch input calls on every steerable component.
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
};
