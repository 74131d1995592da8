#pragma once
// Makes the audio types known to templates and resources. Both are idempotent;
// call them once at start-up, before scenes load.
namespace engine {

// Registers AudioSource (fields: clip, volume, pitch, loop, playOnAwake, mute,
// spatialBlend, minDistance, maxDistance, rolloffMode, rolloffCurve) and
// AudioListener with ComponentRegistry::Instance().
void RegisterAudioComponents();

// Registers AudioClip as a resource type for ".wav", ".ogg" and ".flac" files,
// so Resources::Load<AudioClip>("Sounds/Effects/Explosion") and
// LoadAll<AudioClip>("Sounds/Effects") decode them.
void RegisterAudioAssets();

}  // namespace engine
