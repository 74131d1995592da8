/*
 * Ties the audio types to two lookups: component fields by name for templates, and clip files by
 * extension to a decoder that reports failure through an error string.
 */
#include "engine/audio/audio_registration.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/data/component_registry.h"
#include "engine/data/resources.h"

namespace engine {

void RegisterAudioComponents() {
  auto& registry = ComponentRegistry::Instance();
  // Each string is the key template data uses, so changing one breaks existing data while the
  // member pointer still compiles.
  registry.Register<AudioSource>("AudioSource")
      .Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("pitch", &AudioSource::pitch)
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("mute", &AudioSource::mute)
      .Field("spatialBlend", &AudioSource::spatialBlend)
      .Field("minDistance", &AudioSource::minDistance)
      .Field("maxDistance", &AudioSource::maxDistance)
      .Field("rolloffMode", &AudioSource::rolloffMode)
      .Field("rolloffCurve", &AudioSource::rolloffCurve);
  registry.Register<AudioListener>("AudioListener");
}

// One loader serves the three extensions, so telling the formats apart is left to TryLoadFromFile.
void RegisterAudioAssets() {
  // Resources puts the file in front of the reason.
  Resources::RegisterAssetType<AudioClip>(
      {".wav", ".ogg", ".flac"},
      [](const std::filesystem::path& file, std::string& error) { return AudioClip::TryLoadFromFile(file, error); });
}

}  // namespace engine
