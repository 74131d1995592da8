#pragma once
// ImpulseSource: emits camera shakes. Each impulse is a short shaking signal of
// a given strength that decays to nothing over `duration` seconds of game time;
// the CameraBrain adds the sum of every live impulse to the camera's position.
#include <vector>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

class ImpulseSource : public Component {
 public:
  float amplitudeGain = 0.05f;  // metres of displacement per unit of strength
  float frequency = 18.0f;      // oscillations per second
  float duration = 0.6f;        // seconds

  // Starts a shake of `force` (>= 0; negative values are ignored).
  void GenerateImpulse(float force);

  // Raised with the strength of every impulse this source starts (for feedback
  // that follows the shake, such as haptics).
  Event<float> onImpulse;

  // Sum of the live impulses of `world` at its game time `now`; drops finished ones.
  static Vec3 Displacement(const World& world, double now);

 private:
  struct Impulse {
    double start;
    float force, amplitude, frequency, duration;
    Vec3 axis;
  };
  // The impulses still shaking, per world (a world registry).
  struct Live {
    std::vector<Impulse> impulses;
  };
};

}  // namespace engine
