/*
 * Registers the listener with its world's AudioSystem each time it is enabled.
 */
#include "engine/audio/audio_listener.h"

#include "engine/audio/audio_system.h"
#include "engine/scene/world.h"

namespace engine {

void AudioListener::OnEnable() { GetWorld().GetSystem<AudioSystem>().Register(*this); }

}  // namespace engine
