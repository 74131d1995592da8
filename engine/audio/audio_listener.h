#pragma once
// AudioListener: the ears of the world, at its object's position and facing its
// object's forward (+Z) with its up (+Y).
//
// The first listener (in the order they were first enabled) that is active and
// enabled is used at the end of every frame; with none the listener stays at
// the origin facing +Z. A second active listener draws one warning per world.
#include "engine/scene/component.h"

namespace engine {

class AudioListener : public Component {
 protected:
  void OnEnable() override;
};

}  // namespace engine
